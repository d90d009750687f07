/*
 * Builds the surroundings that activity log tests need and takes them down again. SetUp() puts a
 * store in a temporary directory behind the process database and registers a session for "r1"; the
 * helpers then sign in a user or add and read entries through the same scoped path. The session
 * has no profile until signIn() is called.
 */
#include "app/features/activity_log/testing/activity_log_store_fixture.h"

#include "app/core/firestore/firestore_paths.h"
#include "platform/testing/test_support.h"
#include "platform/ui/service_registry.h"

namespace velmora::testing {

void ActivityLogStoreFixture::SetUp() {
    // A fatal failure here ends SetUp(), so no store is opened without a usable directory.
    ASSERT_TRUE(m_dir.isValid());
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    m_store = docstore::LocalStore::open(m_dir.filePath(QStringLiteral("store.sqlite")));
    docstore::Firestore::setInstance(m_store);
    ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
    session().selectedRestaurantId = QStringLiteral("r1");
}

void ActivityLogStoreFixture::TearDown() {
    // The session goes first, then the process database, and the fixture's own store and clock
    // last, the reverse of their creation.
    ui::Registry::resetForTesting();
    docstore::Firestore::setInstance(nullptr);
    m_store.reset();
    m_clock.reset();
}

RestaurantSession& ActivityLogStoreFixture::session() {
    return ui::Registry::find<RestaurantSession>();
}

void ActivityLogStoreFixture::signIn(const QString& uid, const std::optional<QString>& name,
                                     const QString& email) {
    UserProfile profile;
    profile.uid = uid;
    profile.name = name;
    profile.email = email;
    profile.role = QStringLiteral("Admin");
    profile.restaurantId = QStringLiteral("r1");
    session().profile.set(profile);
}

void ActivityLogStoreFixture::addEntry(const docstore::Map& fields) {
    docstore::Map data = fields;
    // The time is a placeholder that is filled in on writing, so a test that needs a set order
    // must move the clock between entries.
    data.insert(QStringLiteral("createdAt"), docstore::FieldValue::serverTimestamp());
    runTask(FirestorePaths::scoped(QStringLiteral("activity_logs")).add(data));
}

QList<docstore::DocumentSnapshot> ActivityLogStoreFixture::allEntries() {
    return runTask(FirestorePaths::scoped(QStringLiteral("activity_logs"))
                       .orderBy(QStringLiteral("createdAt"), docstore::Direction::descending)
                       .get())
        .docs();
}

} // namespace velmora::testing
