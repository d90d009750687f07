/*
 * Keeps a live list of the restaurant's tables, and adds and deletes entries in the store. Writes
 * do not touch the list themselves: a stored or removed table shows up when the live query
 * delivers its next snapshot, which rebuilds the list as a whole. Both writes are coroutines that
 * may outlive the controller, so each takes a lifetime watch before its first wait and checks it
 * before using members or emitting signals.
 */
#include "app/features/tables/controllers/add_table_controller.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/activity_log/services/activity_log_service.h"
#include "platform/common/clock.h"
#include "platform/ui/service_registry.h"

namespace velmora {

namespace {

// Built on each call, so the path follows the restaurant that is current at that moment.
docstore::CollectionReference tablesCollection() {
    return FirestorePaths::scoped(QStringLiteral("tables"));
}

} // namespace

AddTableController::AddTableController(ConfirmDelete confirmDelete, QObject* parent)
    : QObject(parent)
    , m_confirmDelete(std::move(confirmDelete)) {
    // Opened again after a lost server or a listener error, so the list never stays stale.
    m_live =
        watchLiveQuery([] { return tablesCollection().orderBy(QStringLiteral("createdAt")); },
                       [this](const docstore::QuerySnapshot& snapshot) { showTables(snapshot); },
                       QStringLiteral("AddTablePage"));
}

AddTableController::~AddTableController() = default;

// False when no session is registered or nobody is signed in.
bool AddTableController::isAdmin() {
    const auto* session = ui::Registry::isRegistered<RestaurantSession>()
                              ? &ui::Registry::find<RestaurantSession>()
                              : nullptr;
    return session && session->profile.value() && session->profile.value()->isAdmin();
}

void AddTableController::setSaving(bool saving) {
    m_saving = saving;
    emit changed();
}

// Each snapshot replaces the whole list, so removed and renamed tables need no handling of their
// own. An empty snapshot still counts as loaded.
void AddTableController::showTables(const docstore::QuerySnapshot& snapshot) {
    m_tables.clear();
    for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
        const QString name = doc.data().value(QStringLiteral("name")).toString();
        m_tables.append({doc.id(), name, name.contains(QStringLiteral("Take Away"))});
    }
    m_loaded = true;
    emit tablesChanged();
}

// The name is taken by value because the coroutine can be suspended after the caller's string is
// gone. A blank name such as "   " trims to nothing, sets the error and writes nothing.
QCoro::Task<bool> AddTableController::addTable(QString typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        m_nameError = QStringLiteral("Enter a table name");
        emit changed();
        co_return false;
    }
    m_nameError.clear();
    const LifetimeGuard::Watch alive = m_guard.watch();
    setSaving(true);
    const docstore::Map table{
        {QStringLiteral("name"), docstore::Value(name)},
        {QStringLiteral("createdAt"),
         docstore::Value(docstore::Timestamp::fromDateTime(Clock::instance().now()))}};
    const docstore::CollectionReference collection = tablesCollection();
    try {
        co_await collection.add(table);
    } catch (...) {
        // Saving must end on failure too, or the page would stay busy; the error then goes on to
        // the caller.
        if (alive) {
            setSaving(false);
        }
        throw;
    }
    // The table is stored although the controller is gone, so the result is still true, but no
    // member or signal may be used.
    if (!alive) {
        co_return true;
    }
    emit notice(QStringLiteral("Table \"%1\" added").arg(name));
    setSaving(false);
    co_return true;
}

QCoro::Task<void> AddTableController::deleteTable(QString docId, QString name) {
    // Checked before asking, so that staff never see the confirmation.
    if (!isAdmin()) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<bool> asking =
        m_confirmDelete(QStringLiteral("Are you sure you want to delete '%1'?").arg(name),
                        QStringLiteral("Delete Table"));
    const bool yes = co_await std::move(asking);
    // The question may stay open for long; if the controller went away meanwhile, even a yes
    // deletes nothing.
    if (!yes || !alive) {
        co_return;
    }
    ActivityLogService::instance().logDeleteTable(docId, name);
    const docstore::DocumentReference ref = tablesCollection().doc(docId);
    co_await ref.remove();
    if (alive) {
        emit notice(QStringLiteral("Table \"%1\" deleted").arg(name));
    }
}

} // namespace velmora
