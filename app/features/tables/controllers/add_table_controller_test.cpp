/*
 * Runs the controller against the fixture's document store with an injected confirmation, whose
 * answer and questions the tests control and record. Adding is checked through the returned
 * result, the notices and the live list, which fills asynchronously and is therefore waited for.
 * Deleting is tried in turn as staff, as an admin who declines and as an admin who confirms.
 */
#include "app/features/tables/controllers/add_table_controller.h"

#include "app/core/services/restaurant_session.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/common/clock.h"
#include "platform/ui/service_registry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using testing::runTask;
using testing::waitUntil;

class AddTableControllerTest : public testing::TablesTestFixture {
protected:
    // Can be called again within a test to change the role: the session is created once and then
    // only its profile is replaced.
    void signInAs(const QString& role) {
        if (!ui::Registry::isRegistered<RestaurantSession>()) {
            ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
        }
        UserProfile profile;
        profile.uid = "u1";
        profile.role = role;
        ui::Registry::find<RestaurantSession>().profile.set(profile);
    }
    // The callbacks capture the fixture, so the controller must not outlive the test body.
    std::unique_ptr<AddTableController> controller() {
        auto c = std::make_unique<AddTableController>(
            [this](QString message, QString title) -> QCoro::Task<bool> {
                asked.append(title + ": " + message);
                // Read when the question is asked, so a test can change the answer between two
                // deletions.
                co_return confirm;
            });
        QObject::connect(c.get(), &AddTableController::notice,
                         [this](const QString& m) { notices.append(m); });
        return c;
    }
    // Flattens the list to strings, so that order, names and the take-away mark are compared in
    // one go.
    QStringList names(const AddTableController& c) {
        QStringList result;
        for (const ManagedTable& t : c.tables()) {
            result.append(t.name + (t.takeAway ? " (take away)" : ""));
        }
        return result;
    }

    bool confirm = false;
    QStringList asked;
    QStringList notices;
};

TEST_F(AddTableControllerTest, AddsByTrimmedNameAndListsWhatAnyDeviceStores) {
    signInAs("Staff");
    auto c = controller();
    // Waits for the first, empty snapshot; before it, an empty list would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return c->loaded(); }));
    EXPECT_TRUE(c->tables().isEmpty());

    EXPECT_FALSE(runTask(c->addTable("   ")));
    EXPECT_EQ(c->nameError(), "Enter a table name");
    // Reads the store itself, since the live list could merely lag behind.
    EXPECT_TRUE(runTask(tables().get()).empty());

    QSignalSpy changed(c.get(), &AddTableController::changed);
    EXPECT_TRUE(runTask(c->addTable("  Take Away 3 ")));
    EXPECT_TRUE(c->nameError().isEmpty());
    EXPECT_FALSE(c->saving());
    // At least two, as clearing the name's error or other changes may add signals.
    EXPECT_GE(changed.count(), 2); // saving on, then off
    EXPECT_EQ(notices, QStringList{"Table \"Take Away 3\" added"});

    // Another device's table joins the list, in the order stored.
    putOrder("other", Map{{"name", "Table 1"},
                          {"createdAt", docstore::Value(docstore::Timestamp::fromDateTime(
                                            Clock::instance().now().addSecs(60)))}});
    // The other table is dated 60 seconds ahead, so ordering by creation time puts it second
    // whatever the clock's resolution.
    ASSERT_TRUE(waitUntil([&] { return c->tables().size() == 2; }));
    EXPECT_EQ(names(*c), (QStringList{"Take Away 3 (take away)", "Table 1"}));
    EXPECT_EQ(c->tables()[1].id, "other");
}

TEST_F(AddTableControllerTest, OnlyAnAdminWhoConfirmsDeletes) {
    // Stored directly, so the deletions below do not depend on adding.
    putOrder("t1", Map{{"name", "Table 1"}, {"createdAt", docstore::Value(1)}});
    signInAs("Staff");
    auto c = controller();
    runTask(c->deleteTable("t1", "Table 1"));
    EXPECT_TRUE(asked.isEmpty()); // staff are not asked
    EXPECT_TRUE(m_env.exists(tablePath("t1")));

    signInAs("Admin");
    runTask(c->deleteTable("t1", "Table 1")); // declined
    EXPECT_EQ(asked, QStringList{"Delete Table: Are you sure you want to delete 'Table 1'?"});
    // The question was asked once and declined, so the document must still be there.
    EXPECT_TRUE(m_env.exists(tablePath("t1")));
    EXPECT_TRUE(notices.isEmpty());

    confirm = true;
    runTask(c->deleteTable("t1", "Table 1"));
    EXPECT_FALSE(m_env.exists(tablePath("t1")));
    EXPECT_EQ(notices, QStringList{"Table \"Table 1\" deleted"});
    // The log entry is not awaited by the deletion, so the test polls for it.
    ASSERT_TRUE(waitUntil([&] {
        return !runTask(m_env.db().collection("restaurants/default/activity_logs").get()).empty();
    }));
}

} // namespace
} // namespace velmora
