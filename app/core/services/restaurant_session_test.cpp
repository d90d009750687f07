/*
 * Runs RestaurantSession against a test environment that supplies accounts, documents and sign-in,
 * and checks what loads, access decisions and switches leave behind. Most tests store restaurants,
 * sign a user in, run load() to the end and then read the session's public fields. Counting hooks
 * show which outside work a switch paused, resumed or rebound, and two flags make chosen hooks
 * throw. Tests about interruption hold the store's reads so that a sign-out falls inside a wait,
 * and the last one uses a local host that never replies to show that picture downloads are not
 * waited for.
 */
#include "app/core/services/restaurant_session.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/restaurant_print_profile_service.h"
#include "app/core/testing/core_test_environment.h"
#include "app/core/testing/held_store.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

class RestaurantSessionTest : public ::testing::Test {
protected:
    testing::CoreTestEnvironment env;

    RestaurantSession& session() { return env.session(); }
    void load() { runTask(session().loadForCurrentUser()); }
    // Stores the user with its fields and signs in, but does not load: the test decides when
    // load() runs, and can add documents before it.
    QString signInUser(const QString& email, const QString& role, Map fields) {
        const QString uid = env.addUser(email, role, std::move(fields));
        env.signIn(email);
        return uid;
    }
    // Only the other restaurants go into the role map; the home counts as assigned through
    // restaurantId. So admin("r1", {"r2"}) gives an admin with two restaurants, enough for the
    // switcher.
    QString admin(const QString& home, const QStringList& others) {
        Map roles;
        for (const auto& id : others) {
            roles.insert(id, "Admin");
        }
        return signInUser("admin@example.com", "Admin",
                          {{"restaurantId", home}, {"restaurantRoles", Value(roles)}});
    }
    std::optional<QString> switchTo(const QString& id) {
        return runTask(session().switchRestaurant(id));
    }

    // One counter for each hook whose calls the tests compare. The stock hook has none, as it
    // serves only to throw on demand.
    struct HookCalls {
        int pauseTables = 0, resumeTables = 0, pauseMenu = 0, resumeMenu = 0, rebind = 0,
            restaurantChanged = 0, imageKit = 0;
    };
    HookCalls calls;
    bool failRebind = false;
    // Makes a switch fail after the listeners are paused and before the new restaurant is
    // selected, whereas failRebind fails it after the selection.
    bool failStockClear = false;

    // The hooks are process-wide and capture this fixture. Tests that need the counters call it
    // before the switch; the others do without these counting hooks.
    void installHooks() {
        auto& hooks = RestaurantScopeHooks::instance();
        hooks.pauseTablesQuery = [this] { ++calls.pauseTables; };
        hooks.resumeTablesQuery = [this] { ++calls.resumeTables; };
        hooks.pauseMenuAutoSync = [this] { ++calls.pauseMenu; };
        hooks.resumeMenuAutoSync = [this]() -> QCoro::Task<void> {
            ++calls.resumeMenu;
            co_return;
        };
        hooks.rebindMenuCache = [this]() -> QCoro::Task<void> {
            ++calls.rebind;
            // The counter has already been raised, so the switch's rebind sees 1 and throws, while
            // the one made by the undo sees 2 and succeeds.
            if (failRebind && calls.rebind == 1) { // only the switch's own rebind fails
                throw AppError("Exception: Menu cache unavailable");
            }
            co_return;
        };
        hooks.onRestaurantChanged = [this]() -> QCoro::Task<void> {
            ++calls.restaurantChanged;
            co_return;
        };
        hooks.clearImageKitCache = [this] { ++calls.imageKit; };
        // Runs between the pause and the selection, which makes it the place to test a failure
        // with the old restaurant still in scope.
        hooks.clearStockSelection = [this] {
            if (failStockClear) {
                throw AppError("Stock selection busy");
            }
        };
    }
};

TEST_F(RestaurantSessionTest, StaffWithEmptyHomeRestaurantIsNotLinked) {
    signInUser("staff@example.com", "Staff", {{"restaurantId", ""}});
    // The empty home id is used as it is, not replaced by the default, so the legacy probe asks
    // for a restaurant without an id and the store throws. The profile was set before the probe
    // and is still there.
    EXPECT_THROW(load(), docstore::StoreError);
    ASSERT_TRUE(session().profile.value());
    const auto access = session().evaluateAccess();
    EXPECT_FALSE(access.allowed);
    // An empty home id is judged like a missing one, hence "not linked" and not "record not
    // found".
    EXPECT_EQ(access.message, "No restaurant is linked to your account. Contact Super Admin.");
}

// The same user with the same missing r1 record is loaded twice; only the table added in between
// changes the verdict.
TEST_F(RestaurantSessionTest, MissingHomeRestaurantDependsOnLegacyProbe) {
    signInUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    load();
    auto access = session().evaluateAccess();
    EXPECT_FALSE(access.allowed);
    EXPECT_EQ(access.message, "Restaurant record not found.");
    EXPECT_FALSE(session().useLegacyPaths);

    // A top-level table with none under r1 is the one combination that the probe takes as the
    // legacy layout.
    env.setDoc("tables/t1", {{"name", "Table 1"}});
    load();
    EXPECT_TRUE(session().useLegacyPaths);
    EXPECT_TRUE(session().homeUsesLegacyPaths);
    access = session().evaluateAccess();
    EXPECT_TRUE(access.allowed);
    // Path building follows the flag: the scoped name resolves to the top-level collection, with
    // no restaurant in front.
    EXPECT_EQ(FirestorePaths::scoped("tables").path(), "tables");
}

// The home is deactivated and r2 is active, so the end of the load selects r2 by itself, without a
// call to switchRestaurant.
TEST_F(RestaurantSessionTest, AdminMovesOffDeactivatedHomeRestaurant) {
    env.addRestaurant("r1", "Home", /*deactivated=*/true);
    env.addRestaurant("r2", "Second");
    admin("r1", {"r2"});
    load();
    EXPECT_EQ(session().selectedRestaurantId, "r2");
    ASSERT_TRUE(session().currentRestaurant.value());
    EXPECT_EQ(session().currentRestaurant.value()->id, "r2");
    EXPECT_FALSE(session().useLegacyPaths);
    // The move happens inside the load and is not a switch, so the revision stays at 0.
    EXPECT_EQ(session().scopeRevision.value(), 0);
    // The deactivated home stays in the list; it is passed over as a choice, not removed.
    EXPECT_EQ(session().assignedRestaurants.value().size(), 2);
    EXPECT_TRUE(session().evaluateAccess().allowed);
    EXPECT_TRUE(session().showRestaurantSwitcher());
}

// Staff have no other restaurant to move to, so the deactivated one stays current and is handed
// out with the refusal for the blocked screen.
TEST_F(RestaurantSessionTest, OnlyDeactivatedHomeRestaurantIsBlockedWithItsName) {
    env.addRestaurant("r1", "Spice Hub", /*deactivated=*/true);
    signInUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    load();
    const auto access = session().evaluateAccess();
    EXPECT_FALSE(access.allowed);
    ASSERT_TRUE(access.restaurant);
    EXPECT_EQ(access.restaurant->name, "Spice Hub");
    EXPECT_EQ(access.message, "This restaurant has been deactivated. Please contact Super Admin.");
}

TEST_F(RestaurantSessionTest, AccessDecisionsForAccountsAndRoles) {
    // No profile.
    EXPECT_EQ(session().evaluateAccess().message,
              "Your account is not set up. Contact Super Admin or Restaurant Admin.");
    // An empty message stands for "no message", which is what an allowed account gets.
    struct Case {
        QString role;
        bool active;
        bool allowed;
        QString message;
    };
    const Case cases[] = {
        {"SuperAdmin", true, true, {}},
        // A deactivated account is refused, super admins included.
        {"SuperAdmin", false, false,
         "Your account has been deactivated. Contact your restaurant admin."},
        {"Waiter", true, false, "Your account role is not authorized for this app."},
        {"Staff", false, false,
         "Your account has been deactivated. Contact your restaurant admin."},
    };
    for (const auto& c : cases) {
        UserProfile p;
        p.uid = "u";
        p.role = c.role;
        p.active = c.active;
        // The profile is set directly with no load behind it, so each verdict comes from role and
        // active flag alone.
        session().profile.set(p);
        const auto access = session().evaluateAccess();
        EXPECT_EQ(access.allowed, c.allowed) << c.role.toStdString();
        EXPECT_EQ(access.message.value_or(QString()), c.message) << c.role.toStdString();
    }
}

// The home id is valid and r1 exists, so the role is the only thing that keeps the restaurant from
// being loaded.
TEST_F(RestaurantSessionTest, SuperAdminLoadsOnlyTheProfile) {
    env.addRestaurant("r1", "Home");
    signInUser("root@example.com", "SuperAdmin", {{"restaurantId", "r1"}});
    load();
    EXPECT_TRUE(session().isSuperAdmin());
    EXPECT_FALSE(session().currentRestaurant.value());
    EXPECT_TRUE(session().assignedRestaurants.value().isEmpty());
}

TEST_F(RestaurantSessionTest, MissingUserDocumentOrNoUserClearsTheSession) {
    // This creates an account that can sign in but has no user document.
    env.createAccount("ghost@example.com");
    env.signIn("ghost@example.com");
    // A profile is put in place first; without it, an empty profile after the load would prove
    // nothing. The same is done again for the signed-out case.
    session().profile.set(UserProfile{});
    load();
    EXPECT_FALSE(session().profile.value());
    env.signOut();
    session().profile.set(UserProfile{});
    load();
    EXPECT_FALSE(session().profile.value());
}

TEST_F(RestaurantSessionTest, SwitchRefusalsAndNoOps) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r2", "Second");
    signInUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    load();
    // r1 is already in scope, yet staff get a refusal and not a silent no-op, because the role is
    // checked first.
    EXPECT_EQ(switchTo("r1"), "Only an admin can switch restaurants.");

    env.signOut();
    admin("r1", {"r2"});
    load();
    // r9 is missing from the store too, but the assignment check comes before the read, so this
    // message wins over "not found".
    EXPECT_EQ(switchTo("r9"), "You are not assigned to this restaurant.");
    // Choosing the restaurant in scope succeeds without doing anything: the next lines show no
    // revision and no selection, not even r1.
    EXPECT_EQ(switchTo("r1"), std::nullopt);
    EXPECT_EQ(session().scopeRevision.value(), 0);
    EXPECT_FALSE(session().selectedRestaurantId);
}

TEST_F(RestaurantSessionTest, SwitchRefusesMissingOrDeactivatedRestaurantWithoutChanges) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r3", "Closed", /*deactivated=*/true);
    // r2 is assigned but never stored, and r3 is stored as deactivated, so the two refusals come
    // from different branches after the read.
    admin("r1", {"r2", "r3"});
    installHooks();
    load();
    EXPECT_EQ(switchTo("r2"), "Restaurant record not found.");
    EXPECT_EQ(switchTo("r3"), "This restaurant has been deactivated. Please contact Super Admin.");
    EXPECT_EQ(session().scopedRestaurantId(), "r1");
    EXPECT_EQ(session().scopeRevision.value(), 0);
    // The target is read and judged before anything is paused, so a refused switch leaves the
    // listeners running.
    EXPECT_EQ(calls.pauseTables, 0);
    EXPECT_FALSE(session().isSwitching.value());
}

TEST_F(RestaurantSessionTest, SwitchSelectsRestaurantAndRestartsScopedWork) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r2", "Second");
    // Only the home gets the legacy layout, so the flag must go off for r2 and come back on for
    // r1.
    env.setDoc("tables/t1", {{"name", "Table 1"}}); // home uses the legacy layout
    admin("r1", {"r2"});
    installHooks();
    load();
    ASSERT_TRUE(session().homeUsesLegacyPaths);

    std::vector<bool> switching;
    auto sub = session().isSwitching.listen([&](bool v) { switching.push_back(v); });
    EXPECT_EQ(switchTo("r2"), std::nullopt);
    // Exactly one rise and one fall: the flag covers the whole switch and is not toggled in
    // between.
    EXPECT_EQ(switching, (std::vector<bool>{true, false}));
    EXPECT_EQ(session().scopedRestaurantId(), "r2");
    EXPECT_FALSE(session().useLegacyPaths);
    EXPECT_EQ(session().scopeRevision.value(), 1);
    EXPECT_EQ(calls.pauseTables, 1);
    EXPECT_EQ(calls.resumeTables, 1);
    EXPECT_EQ(calls.pauseMenu, 1);
    // A successful switch rebinds the menu cache once, for the new restaurant, and then reports
    // the change once.
    EXPECT_EQ(calls.rebind, 1);
    EXPECT_EQ(calls.restaurantChanged, 1);
    EXPECT_EQ(calls.imageKit, 1);
    EXPECT_EQ(ui::Registry::find<RestaurantPrintProfileService>().restaurantName(), "Second");

    // Back home: the home restaurant's layout comes back.
    EXPECT_EQ(switchTo("r1"), std::nullopt);
    EXPECT_TRUE(session().useLegacyPaths);
    // The way back is a full switch of its own, so the revision goes from 1 to 2 and not back to
    // 0.
    EXPECT_EQ(session().scopeRevision.value(), 2);
}

TEST_F(RestaurantSessionTest, FailedRebindPutsPreviousRestaurantBackAndResumesScopedWork) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r2", "Second");
    admin("r1", {"r2"});
    installHooks();
    load();
    failRebind = true;
    // The thrown text begins with "Exception: ", and the message shown to the user comes without
    // it.
    EXPECT_EQ(switchTo("r2"), "Menu cache unavailable");
    // The undo restores what was there before, which was no selection at all; r1 is in scope again
    // as the home, not as a choice.
    EXPECT_FALSE(session().selectedRestaurantId);
    EXPECT_EQ(session().scopedRestaurantId(), "r1");
    EXPECT_EQ(session().currentRestaurant.value()->id, "r1");
    // One step for the switch and one for the undo, so observers that already moved to r2 are told
    // to reload.
    EXPECT_EQ(session().scopeRevision.value(), 2);
    EXPECT_FALSE(session().isSwitching.value());
    // The live query runs again on the restored restaurant.
    EXPECT_EQ(calls.pauseTables, 2);
    // The query resumed once for r2 before the rebind failed, and once more for r1 after the
    // second pause.
    EXPECT_EQ(calls.resumeTables, 2);
    EXPECT_EQ(ui::Registry::find<RestaurantPrintProfileService>().restaurantName(), "Home");
}

TEST_F(RestaurantSessionTest, FailureBeforeSelectionResumesWhatWasPaused) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r2", "Second");
    admin("r1", {"r2"});
    installHooks();
    load();
    failStockClear = true;
    EXPECT_EQ(switchTo("r2"), "Stock selection busy");
    EXPECT_EQ(session().scopedRestaurantId(), "r1");
    // Nothing was selected, so there is nothing to undo and the revision does not move.
    EXPECT_EQ(session().scopeRevision.value(), 0);
    EXPECT_EQ(calls.pauseTables, 1);
    EXPECT_EQ(calls.resumeTables, 1);
    EXPECT_EQ(calls.pauseMenu, 1);
    // Menu sync is resumed here and not rebound, since the cache still belongs to r1.
    EXPECT_EQ(calls.resumeMenu, 1);
}

TEST_F(RestaurantSessionTest, SingleAssignedRestaurantListIsReplacedNotAppended) {
    env.addRestaurant("r1", "Home");
    signInUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    load();
    ASSERT_EQ(session().assignedRestaurants.value().size(), 1);
    // Stored again under the same id with a new name, so the reload must replace the entry for r1
    // and not add a second one.
    env.addRestaurant("r1", "Home Renamed");
    runTask(session().reloadRestaurant());
    ASSERT_EQ(session().assignedRestaurants.value().size(), 1);
    EXPECT_EQ(session().assignedRestaurants.value().first().name, "Home Renamed");
    EXPECT_EQ(session().currentRestaurant.value()->name, "Home Renamed");
}

TEST_F(RestaurantSessionTest, SelectionNeverCarriesIntoAnotherUsersSession) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r2", "Second");
    env.addRestaurant("r5", "Other");
    admin("r1", {"r2"});
    load();
    // Leaves a selection of r2 and a list of two behind, which the next user's load has to drop.
    ASSERT_EQ(switchTo("r2"), std::nullopt);

    // Another user signs in on this device without the session being cleared in between.
    env.signOut();
    signInUser("other@example.com", "Staff", {{"restaurantId", "r5"}});
    load();
    EXPECT_FALSE(session().selectedRestaurantId);
    EXPECT_EQ(session().scopedRestaurantId(), "r5");
    EXPECT_EQ(session().currentRestaurant.value()->id, "r5");
    // The list holds r5 alone; r1 and r2 went with the first user.
    EXPECT_EQ(session().assignedRestaurants.value().size(), 1);
}

TEST_F(RestaurantSessionTest, LoadFinishingAfterSignOutChangesNothing) {
    env.addRestaurant("r1", "Home");
    signInUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    // Wraps the store already in use, so documents written before stay readable. It is installed
    // after sign-in, which leaves the load's own reads as the ones being held.
    auto held = std::make_shared<testing::HeldStore>(env.db().store());
    docstore::Firestore::setInstance(held);
    held->holdReads(true);

    bool done = false;
    // Session and flag are passed as parameters, not captured: the lambda object is gone at the
    // end of the statement, while the coroutine still runs and would use dead captures.
    auto task = [](RestaurantSession& s, bool& finished) -> QCoro::Task<void> {
        co_await s.loadForCurrentUser();
        finished = true;
    }(session(), done);
    // The one waiting read is the user document, so the sign-out falls before the load has set
    // anything.
    ASSERT_TRUE(testing::waitUntil([&] { return held->waitingReads() == 1; }));
    env.signOut();
    session().clear();
    held->holdReads(false);
    // The load still has to finish, not hang; it returns at its first check after the read.
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_FALSE(session().profile.value());
    EXPECT_FALSE(session().currentRestaurant.value());
}

// Starts a switch whose restaurant read is held, signs out while it waits (with the session
// cleared as the sign-out sequence does, or only at the authentication service), then lets the
// read through: the switch writes nothing.
void expectSignOutDuringSwitchWritesNothing(testing::CoreTestEnvironment& env,
                                            RestaurantSession& session, bool clearSession) {
    auto held = std::make_shared<testing::HeldStore>(env.db().store());
    docstore::Firestore::setInstance(held);
    held->holdReads(true);
    // The outer optional tells whether the switch has finished, the inner one is its answer. A
    // finished switch without a message is thus distinct from one still waiting.
    std::optional<std::optional<QString>> result;
    auto task = [](RestaurantSession& s,
                   std::optional<std::optional<QString>>& out) -> QCoro::Task<void> {
        out = co_await s.switchRestaurant("r2");
    }(session, result);
    ASSERT_TRUE(testing::waitUntil([&] { return held->waitingReads() == 1; }));
    // The flag goes up before the first read, so a second switch would already be ignored at this
    // point.
    ASSERT_TRUE(session.isSwitching.value());
    env.signOut();
    if (clearSession) {
        session.clear();
    }
    held->holdReads(false);
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    // The user has gone, so an abandoned switch answers none, just like a successful one. The
    // lines below tell the two apart.
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_FALSE(session.selectedRestaurantId);
    // The scope falls back to "default" after a clear() and stays at the home r1 without one, so
    // the shared check only rules out r2.
    EXPECT_NE(session.scopedRestaurantId(), "r2");
    EXPECT_EQ(session.scopeRevision.value(), 0);
    // After a clear() it was clear() that lowered the flag; otherwise the abandoned switch did so
    // itself.
    EXPECT_FALSE(session.isSwitching.value());
}

TEST_F(RestaurantSessionTest, SignOutDuringSwitchWritesNoSelection) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r2", "Second");
    admin("r1", {"r2"});
    installHooks();
    load();
    expectSignOutDuringSwitchWritesNothing(env, session(), true);
    EXPECT_FALSE(session().currentRestaurant.value());
    // The switch stopped right after its read, before the pause, so no hook ran and there is
    // nothing to resume.
    EXPECT_EQ(calls.pauseTables, 0);
    EXPECT_EQ(calls.rebind, 0);
}

TEST_F(RestaurantSessionTest, SwitchEndsWhenItsUserIsSignedOutBeforeTheSessionIsCleared) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r2", "Second");
    admin("r1", {"r2"});
    installHooks();
    load();
    // Without clear() both generation counters still match, so the uid comparison alone has to end
    // the switch.
    expectSignOutDuringSwitchWritesNothing(env, session(), false);
    // The switch leaves the signed-out user's session as it found it; emptying it is the job of
    // clear().
    EXPECT_EQ(session().currentRestaurant.value()->id, "r1");
    EXPECT_EQ(calls.pauseTables, 0);
    EXPECT_EQ(calls.rebind, 0);
}

TEST_F(RestaurantSessionTest, ClearKeepsScopeRevision) {
    env.addRestaurant("r1", "Home");
    env.addRestaurant("r2", "Second");
    admin("r1", {"r2"});
    load();
    ASSERT_EQ(switchTo("r2"), std::nullopt);
    session().clear();
    EXPECT_FALSE(session().profile.value());
    EXPECT_FALSE(session().selectedRestaurantId);
    EXPECT_TRUE(session().assignedRestaurants.value().isEmpty());
    // The number keeps counting across sign-outs, so an observer that remembers 1 does not meet it
    // again for a different scope.
    EXPECT_EQ(session().scopeRevision.value(), 1);
    EXPECT_EQ(ui::Registry::find<RestaurantPrintProfileService>().restaurantName(), "");
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// An image host that accepts connections and never answers.
class SilentHost {
public:
    SilentHost() {
        // Connections are accepted and kept open but never read or answered, so a download stays
        // pending instead of failing.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (auto* socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
            }
        });
        // Port 0 lets the system choose a free port, which url() then reads back from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString& file) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(file);
    }
    // Above zero means that a download has really started, so a missing picture is not just one
    // that was never requested.
    int connections() const { return static_cast<int>(m_sockets.size()); }

private:
    QTcpServer m_server;
    // Kept only for counting; the server is the parent of its sockets and deletes them.
    QList<QTcpSocket*> m_sockets;
};

TEST_F(RestaurantSessionTest, SlowLogoDownloadNeverHoldsUpLoadOrSwitch) {
    SilentHost host;
    // Written as raw documents because the logo address has to point at the silent host.
    env.setDoc("restaurants/r1", {{"name", "Home"}, {"logoUrl", host.url("home.png")}});
    env.setDoc("restaurants/r2", {{"name", "Second"}, {"logoUrl", host.url("second.png")}});
    admin("r1", {"r2"});
    // Downloads that would take minutes: the session must not wait for them.
    ui::Registry::find<RestaurantPrintProfileService>().setDownloadLimits(10 * 60 * 1000,
                                                                          1024 * 1024);
    bool loaded = false;
    auto loading = [](RestaurantSession& s, bool& done) -> QCoro::Task<void> {
        co_await s.loadForCurrentUser();
        done = true;
    }(session(), loaded);
    // Five seconds against a download limit of ten minutes: a load that waited for the picture
    // would miss this by far.
    ASSERT_TRUE(testing::waitUntil([&] { return loaded; }, 5000));
    EXPECT_EQ(ui::Registry::find<RestaurantPrintProfileService>().restaurantName(), "Home");
    EXPECT_TRUE(testing::waitUntil([&] { return host.connections() >= 1; }));
    // The name is already there while the logo is still pending, which shows the two parts of the
    // print profile arriving separately.
    EXPECT_FALSE(ui::Registry::find<RestaurantPrintProfileService>().logoImage());

    std::optional<std::optional<QString>> switched;
    auto switching = [](RestaurantSession& s,
                        std::optional<std::optional<QString>>& result) -> QCoro::Task<void> {
        result = co_await s.switchRestaurant("r2");
    }(session(), switched);
    // The home logo is still downloading when the switch starts, so neither the old download nor
    // the new one may delay it.
    ASSERT_TRUE(testing::waitUntil([&] { return switched.has_value(); }, 5000));
    EXPECT_EQ(*switched, std::nullopt);
    EXPECT_FALSE(session().isSwitching.value());
    EXPECT_EQ(ui::Registry::find<RestaurantPrintProfileService>().restaurantName(), "Second");
}

} // namespace
} // namespace velmora
