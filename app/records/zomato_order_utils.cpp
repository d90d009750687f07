/*
 * Recognises Zomato orders and maps loosely spelled statuses to fixed ones. Every comparison trims
 * and folds case first, and both completion and document checks build on the simpler checks here.
 */
#include "app/records/zomato_order_utils.h"

#include "app/records/stored_text.h"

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
    if (isZomatoSource(storedText(data.value(QStringLiteral("source"))))) {
        return true;
    }
    // A missing name becomes "", which does not match the prefix, so a document with neither field
    // is no Zomato order.
    return isZomatoOrderName(storedText(data.value(QStringLiteral("name"))).value_or(QString()));
}

QString ZomatoOrderUtils::normalizeStatus(const std::optional<QString>& status) {
    const QString trimmed = status.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return kStatusPending;
    }
    const QString lowered = trimmed.toLower();
    for (const QString& known : statuses()) {
        if (known.toLower() == lowered) {
            // Returns the listed spelling, not the caller's: "  ready " gives "Ready".
            return known;
        }
    }
    return kStatusPending;
}

bool ZomatoOrderUtils::isCompletedStatus(const std::optional<QString>& status) {
    return normalizeStatus(status) == kStatusCompleted;
}

} // namespace velmora
