/*
 * Reads one loosely typed stored value as display text or as a whole number, falling back to empty
 * text or to no number for types that have no such form.
 */
#include "app/records/line_values.h"

#include <QLocale>

#include <cmath>

namespace velmora::line_values {

QString valueText(const docstore::Value& value) {
    switch (value.type()) {
    case docstore::ValueType::string:
        return value.toString();
    case docstore::ValueType::integer:
        return QString::number(value.toInt());
    case docstore::ValueType::real: {
        const double d = value.toDouble();
        // NaN and the infinities are handled first, because the ".0" rule below would otherwise
        // turn them into "nan.0" or "inf.0".
        if (std::isnan(d)) {
            return QStringLiteral("NaN");
        }
        if (std::isinf(d)) {
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        }
        QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // 2.0 prints as "2" and becomes "2.0"; "1e+30" stays as it is, since ".0" after an
        // exponent would not be a number.
        if (!text.contains(u'.') && !text.contains(u'e')) {
            text += QStringLiteral(".0");
        }
        return text;
    }
    case docstore::ValueType::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

std::optional<qint64> truncatedNumber(const docstore::Value& value) {
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Converting NaN or an infinity to an integer is undefined, so they count as no number.
        if (!std::isfinite(d)) {
            return std::nullopt;
        }
        return static_cast<qint64>(std::trunc(d));
    }
    return std::nullopt;
}

} // namespace velmora::line_values
