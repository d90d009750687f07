/*
 * Recognises Zomato orders in stored documents and maps their free-form status text onto four
 * known statuses. A document is judged by its source field first and by its name only if that
 * fails. Both fields pass through orderFieldText, which turns a stored value into text, or into
 * nothing for null.
 */
#include "app/core/utils/zomato_order_utils.h"

namespace velmora {

const QStringList& ZomatoOrderUtils::statuses() {
    static const QStringList list{kStatusPending, kStatusPreparing, kStatusReady, kStatusCompleted};
    return list;
}

bool ZomatoOrderUtils::isZomatoOrderName(const QString& name) {
    return name.trimmed().toLower().startsWith(QStringLiteral("zomato"));
}

bool ZomatoOrderUtils::isZomatoSource(const std::optional<QString>& source) {
    return source.has_value() && source->trimmed().toUpper() == kSource;
}

bool ZomatoOrderUtils::isZomatoDoc(const docstore::Map& data) {
    if (isZomatoSource(orderFieldText(data.value(QStringLiteral("source"))))) {
        return true;
    }
    return isZomatoOrderName(
        orderFieldText(data.value(QStringLiteral("name"))).value_or(QString()));
}

// Matching ignores case and outer blanks but returns the spelling from statuses(), so callers can
// compare the result with ==. Missing, blank or unknown text counts as pending.
QString ZomatoOrderUtils::normalizeStatus(const std::optional<QString>& status) {
    const QString trimmed = status.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return kStatusPending;
    }
    const QString lowered = trimmed.toLower();
    for (const QString& known : statuses()) {
        if (known.toLower() == lowered) {
            return known;
        }
    }
    return kStatusPending;
}

bool ZomatoOrderUtils::isCompletedStatus(const std::optional<QString>& status) {
    return normalizeStatus(status) == kStatusCompleted;
}

std::optional<QString> orderFieldText(const docstore::Value& value) {
    switch (value.type()) {
    case docstore::ValueType::null:
        return std::nullopt;
    case docstore::ValueType::string:
        return value.toString();
    case docstore::ValueType::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case docstore::ValueType::integer:
        return QString::number(value.toInt());
    // The default format keeps six significant digits, so 12.5 gives "12.5" but 1234567.0 gives
    // "1.23457e+06".
    case docstore::ValueType::real:
        return QString::number(value.toDouble());
    default:
        return value.debugString();
    }
}

} // namespace velmora
