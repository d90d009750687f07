/*
 * Turns deletions on the dashboard into audit entries that are written in the background. The
 * three logDelete functions choose the action, details and source texts and all go through log(),
 * which starts write() as a detached task. write() works out who is signed in from the registered
 * session and passes everything to the repository. Errors end in its catch block, so callers get
 * no result to check.
 */
#include "app/features/activity_log/services/activity_log_service.h"

#include "app/core/services/restaurant_session.h"
#include "app/records/stored_text.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("ActivityLogService");

// The two fields change together: either both describe the signed-in user, or the id stays empty
// beside "Unknown".
struct ActingUser {
    std::optional<QString> id;
    QString displayName = QStringLiteral("Unknown");
};

ActingUser actingUser() {
    ActingUser user;
    if (!ui::Registry::isRegistered<RestaurantSession>()) {
        return user;
    }
    RestaurantSession* session = ui::Registry::tryFind<RestaurantSession>();
    if (session == nullptr || !session->profile().has_value()) {
        return user;
    }
    const UserProfile& profile = *session->profile();
    QString name = profile.name.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        name = profile.email.trimmed();
    }
    // With neither a name nor an email the uid is dropped too, so such an entry carries no user
    // id.
    if (name.isEmpty()) {
        return user;
    }
    user.displayName = name;
    user.id = profile.uid;
    return user;
}

} // namespace

ActivityLogService& ActivityLogService::instance() {
    // The lookup and the registration are two separate steps without a lock, which relies on the
    // GUI-thread rule.
    if (ActivityLogService* existing = ui::Registry::tryFind<ActivityLogService>()) {
        return *existing;
    }
    ui::Registry::put<ActivityLogService>(std::make_unique<ActivityLogService>());
    return ui::Registry::find<ActivityLogService>();
}

void ActivityLogService::log(const QString& action, const std::optional<QString>& details,
                             const QString& source, const std::optional<QString>& tableDocId,
                             const std::optional<QString>& tableName,
                             const std::optional<QList<docstore::Map>>& items) {
    // write() takes its arguments by value, so the coroutine owns copies that outlive the
    // references given to log().
    runDetached(write(action, details, items.value_or(QList<docstore::Map>()), source, tableDocId,
                      tableName),
                kTag);
}

void ActivityLogService::logDeleteTable(const QString& tableDocId, const QString& tableName) {
    log(QString::fromLatin1(kDeleteTable), QStringLiteral("Table deleted"),
        QStringLiteral("add_table_page"), tableDocId, tableName);
}

void ActivityLogService::logDeleteMenuItems(bool isTakeAway, const QList<docstore::Map>& items,
                                            const std::optional<QString>& tableDocId,
                                            const QString& tableName) {
    log(QString::fromLatin1(kDeleteMenuItems),
        isTakeAway ? QStringLiteral("Take away order deleted")
                   : QStringLiteral("Table items cleared"),
        QStringLiteral("menu_page"), tableDocId, tableName, items);
}

void ActivityLogService::logDeleteItems(const QList<docstore::Map>& removedLines,
                                        const QString& tableDocId, const QString& tableName) {
    if (removedLines.isEmpty()) {
        return;
    }
    std::optional<QString> details;
    if (removedLines.size() == 1) {
        // A single line is described by its name. Without one the details stay unset, while the
        // entry is still written.
        details = storedText(removedLines.first().value(QStringLiteral("name")));
    } else {
        // Three removed lines give "3 items deleted".
        details = QStringLiteral("%1 items deleted").arg(removedLines.size());
    }
    log(QString::fromLatin1(kDeleteItems), details, QStringLiteral("order_items"), tableDocId,
        tableName, removedLines);
}

QCoro::Task<void> ActivityLogService::write(QString action, std::optional<QString> details,
                                            QList<docstore::Map> items, QString source,
                                            std::optional<QString> tableDocId,
                                            std::optional<QString> tableName) {
    // Nothing may escape a task nobody waits for.
    try {
        // A QCoro task runs at once up to its first suspension, so this reads the user signed in
        // at the time of the call, even if the session changes before the write ends.
        const ActingUser user = actingUser();
        co_await m_repository.createLog(std::move(action), std::move(details), std::move(items),
                                        std::move(source), std::move(tableDocId),
                                        std::move(tableName), user.id, user.displayName);
    } catch (...) {
        debugLog(kTag, QStringLiteral("Could not record an entry: ") + currentErrorMessage());
    }
}

} // namespace velmora
