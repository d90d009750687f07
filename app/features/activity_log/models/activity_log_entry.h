#pragma once

#include "platform/docstore/docstore.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One `activity_logs` document as the activity log page shows it, decoded leniently.
struct ActivityLogEntry {
    QString action;
    QString userName;
    std::optional<QString> tableName;
    std::optional<QString> details;
    QList<docstore::Map> items;
    int itemCount = 0;
    std::optional<QDateTime> createdAt;

    static ActivityLogEntry fromDoc(const docstore::DocumentSnapshot& document);
    static ActivityLogEntry fromMap(const docstore::Map& data);

    // "Table 4 · 2 items · Table items cleared": the table, the item count and the details that
    // apply; "" when none does.
    QString summaryLine() const;
};

// One page of the activity log query, in query order.
struct ActivityLogPageResult {
    QList<docstore::DocumentSnapshot> docs;
    bool hasMore = false;
};

} // namespace velmora
