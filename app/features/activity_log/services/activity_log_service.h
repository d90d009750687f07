#pragma once

#include "app/features/activity_log/repositories/activity_log_repository.h"
#include "platform/docstore/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The restaurant's audit trail of deletions on the tables dashboard. Recording never makes the
// caller wait and never fails it: an entry that cannot be written (no network, no permission,
// no session) is dropped with a debug line.
//
// Threading: GUI thread only.
class ActivityLogService {
public:
    static constexpr auto kDeleteTable = "Delete Table";
    static constexpr auto kDeleteMenuItems = "Delete Menu Items";
    static constexpr auto kDeleteItems = "Delete Items";

    ActivityLogService() = default;
    explicit ActivityLogService(ActivityLogRepository repository)
        : m_repository(std::move(repository)) {}

    // The registered service; registers a new one permanently on first use.
    static ActivityLogService& instance();

    // Starts writing the entry and returns at once.
    void log(const QString& action, const std::optional<QString>& details, const QString& source,
             const std::optional<QString>& tableDocId, const std::optional<QString>& tableName,
             const std::optional<QList<docstore::Map>>& items = std::nullopt);

    // A table removed on the add-table screen.
    void logDeleteTable(const QString& tableDocId, const QString& tableName);
    // An order's lines cleared, or a take-away order deleted, from the ordering screen.
    void logDeleteMenuItems(bool isTakeAway, const QList<docstore::Map>& items,
                            const std::optional<QString>& tableDocId, const QString& tableName);
    // Order lines removed; nothing for an empty list.
    void logDeleteItems(const QList<docstore::Map>& removedLines, const QString& tableDocId,
                        const QString& tableName);

    ActivityLogRepository& repository() { return m_repository; }

private:
    [[nodiscard]] QCoro::Task<void> write(QString action, std::optional<QString> details,
                                          QList<docstore::Map> items, QString source,
                                          std::optional<QString> tableDocId,
                                          std::optional<QString> tableName);

    ActivityLogRepository m_repository;
};

} // namespace velmora
