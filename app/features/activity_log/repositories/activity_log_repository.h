#pragma once

#include "app/features/activity_log/models/activity_log_entry.h"
#include "platform/docstore/docstore.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// Writes audit entries to, and pages them from, the restaurant's `activity_logs` (in the
// layout of the restaurant in scope). Holds nothing.
class ActivityLogRepository {
public:
    static constexpr auto kCollection = "activity_logs";
    static constexpr int kPageSize = 15;

    // Adds one entry; finishes when the store accepted it; failures reach the caller. The
    // texts are trimmed and left out when blank, except userName ("Unknown") and action
    // (stored as given). The order lines are reduced to name, qty and price.
    [[nodiscard]] QCoro::Task<void> createLog(QString action, std::optional<QString> details,
                                              QList<docstore::Map> items, QString source,
                                              std::optional<QString> tableDocId,
                                              std::optional<QString> tableName,
                                              std::optional<QString> userId, QString userName);

    // The entries of [from, to], newest first, kPageSize at a time, after the given document.
    // Entries with the same createdAt are ordered by their path, so paging neither skips nor
    // repeats one. hasMore is true for a full page.
    [[nodiscard]] QCoro::Task<ActivityLogPageResult>
    fetchPage(QDateTime from, std::optional<docstore::DocumentSnapshot> startAfter, QDateTime to);

    static QList<ActivityLogEntry> mapDocs(const QList<docstore::DocumentSnapshot>& documents);

    // One order line as it is kept in an entry: `name` ("-" when missing), `qty` as an
    // integer, `price` only when the line has one.
    static docstore::Map reduceItem(const docstore::Map& line);
};

} // namespace velmora
