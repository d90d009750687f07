/*
 * Turns a stored value into text by its type, with null as the one case that gives none; text()
 * builds on optionalText and puts a fallback in place of none.
 */
#include "app/records/record_fields.h"

#include <QDateTime>

namespace velmora::record_fields {

std::optional<QString> optionalText(const docstore::Value& value) {
    using docstore::ValueType;
    switch (value.type()) {
    case ValueType::null:
        return std::nullopt;
    case ValueType::string:
        return value.toString();
    case ValueType::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueType::integer:
        return QString::number(value.toInt());
    case ValueType::real: {
        const double d = value.toDouble();
        // Whole doubles keep a ".0", as numbers stored as decimals are written elsewhere.
        if (d == static_cast<double>(static_cast<qint64>(d))) {
            return QString::number(static_cast<qint64>(d)) + QStringLiteral(".0");
        }
        // Seventeen significant digits are enough to read the same double back, so 0.1 is written
        // as 0.10000000000000001.
        return QString::number(d, 'g', 17);
    }
    case ValueType::timestamp:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return value.debugString();
    }
}

QString text(const docstore::Value& value, const QString& fallback) {
    // An empty string is a present value and does not bring in the fallback.
    return optionalText(value).value_or(fallback);
}

} // namespace velmora::record_fields
