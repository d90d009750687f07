/*
 * Decodes a stored activity document into an entry and builds the entry's one-line summary. Fields
 * of an unexpected type do not fail the decoding: they fall back to a default or stay empty. Items
 * are read first because their number replaces a missing item count.
 */
#include "app/features/activity_log/models/activity_log_entry.h"

#include "app/records/stored_text.h"

#include <QStringList>

namespace velmora {

ActivityLogEntry ActivityLogEntry::fromDoc(const docstore::DocumentSnapshot& document) {
    return fromMap(document.data());
}

ActivityLogEntry ActivityLogEntry::fromMap(const docstore::Map& data) {
    ActivityLogEntry entry;

    const docstore::Value items = data.value(QStringLiteral("items"));
    if (items.isArray()) {
        for (const docstore::Value& item : items.toArray()) {
            // Elements that are not maps are dropped, so two maps and a text give two items.
            if (item.isMap()) {
                entry.items.append(item.toMap());
            }
        }
    }

    entry.action =
        storedText(data.value(QStringLiteral("action"))).value_or(QStringLiteral("Unknown"));
    const QString userName =
        storedText(data.value(QStringLiteral("userName"))).value_or(QString()).trimmed();
    // A name of blanks alone counts as missing too, unlike the action, which is not trimmed.
    entry.userName = userName.isEmpty() ? QStringLiteral("Unknown") : userName;
    entry.tableName = storedText(data.value(QStringLiteral("tableName")));
    entry.details = storedText(data.value(QStringLiteral("details")));

    const docstore::Value itemCount = data.value(QStringLiteral("itemCount"));
    // A stored number wins even if it differs from the items read; 3.9 becomes 3.
    entry.itemCount = itemCount.isNumber() ? static_cast<int>(itemCount.toInt())
                                           : static_cast<int>(entry.items.size());

    const docstore::Value createdAt = data.value(QStringLiteral("createdAt"));
    if (createdAt.isTimestamp()) {
        entry.createdAt = createdAt.toTimestamp().toDateTime();
    }
    return entry;
}

QString ActivityLogEntry::summaryLine() const {
    QStringList parts;
    const QString table = tableName.value_or(QString()).trimmed();
    if (!table.isEmpty()) {
        parts.append(table);
    }
    // A count of zero or below adds nothing to the line.
    if (itemCount == 1) {
        parts.append(QStringLiteral("1 item"));
    } else if (itemCount > 1) {
        parts.append(QStringLiteral("%1 items").arg(itemCount));
    }
    const QString detailText = details.value_or(QString()).trimmed();
    if (!detailText.isEmpty()) {
        parts.append(detailText);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace velmora
