/*
 * Checks the repository by calling it and then reading back the stored documents, the error
 * messages and the accounts, not by watching its calls. Every test starts signed in as a super
 * admin with restaurants A and B in the store. Single operations are driven to their end with
 * runTask, while overlapping operations and live lists are awaited with waitUntil. The admin
 * passed to a call is usually decoded from the store just before it, so a sequence of calls works
 * on the state that the previous one left.
 */
#include "app/features/super_admin/repositories/super_admin_repository.h"

#include "app/core/testing/core_test_environment.h"
#include "platform/common/app_error.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;
using testing::waitUntil;

class SuperAdminRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The role given here is the one that the first test expects to find in
        // `deactivatedByRole` when this user takes away an admin's last restaurant.
        env.addUser("root@example.com", "SuperAdmin");
        env.signIn("root@example.com");
        // Neither restaurant gets a `createdAt`, which keeps A and B out of watchRestaurants; the
        // live list test counts on that when it waits for exactly two entries.
        env.setDoc("restaurants/A", {{"name", "Alpha"}, {"status", "active"}});
        env.setDoc("restaurants/B", {{"name", "Beta"}, {"status", "active"}});
    }

    // Decodes the document as it stands now. The result is a snapshot, so a test calls this again
    // after each change instead of reusing an earlier profile.
    UserProfile profile(const QString& uid) {
        return UserProfile::fromFirestore(env.getDoc("users/" + uid), uid);
    }
    // Reads the stored map itself, not the decoded profile, so the tests compare exactly what was
    // written.
    Map roles(const QString& uid) {
        return env.getDoc("users/" + uid).value("restaurantRoles").toMap();
    }
    // Returns the message of the AppError that the task ends with, or an empty string when it
    // succeeds. QCoro tasks start as soon as they are called, so the work has begun before this
    // body runs; the exception is kept in the task and comes out at the wait inside the try. Other
    // exception types pass through and fail the test.
    QString errorOf(QCoro::Task<void>&& task) {
        try {
            runTask(std::move(task));
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }

    // Declared before the repository, so the environment is built first and destroyed last, and
    // the repository exists only while its store and accounts do.
    testing::CoreTestEnvironment env;
    SuperAdminRepository repository;
};

TEST_F(SuperAdminRepositoryTest, AssigningAndRemovingMoveTheAdminsRestaurantsAsAWhole) {
    const QString homeOnly = env.addUser("ana@example.com", "Admin",
                                         {{"restaurantId", "A"}, {"email", "Ana@Example.com"}});
    const QString noHome = env.addUser("ben@example.com", "Admin");

    // Home A and no roles, given B: roles A and B, home stays A.
    runTask(repository.assignAdminToRestaurant(profile(homeOnly), "B"));
    // The stored roles were empty, so the A entry can only come from the home id: {} becomes {A},
    // then B is added, giving {A, B}. Without that step the admin's roles would no longer mention
    // A.
    EXPECT_EQ(roles(homeOnly), (Map{{"A", "Admin"}, {"B", "Admin"}}));
    EXPECT_EQ(env.getDoc("users/" + homeOnly).value("restaurantId").toString(), "A");
    // Without a home, the assigned restaurant becomes it.
    runTask(repository.assignAdminToRestaurant(profile(noHome), "B"));
    EXPECT_EQ(env.getDoc("users/" + noHome).value("restaurantId").toString(), "B");
    EXPECT_EQ(roles(noHome), (Map{{"B", "Admin"}}));

    // Removing the home while another remains moves the home.
    runTask(repository.deleteRestaurantAdmin(profile(homeOnly), "A"));
    EXPECT_EQ(env.getDoc("users/" + homeOnly).value("restaurantId").toString(), "B");
    EXPECT_EQ(roles(homeOnly), (Map{{"B", "Admin"}}));
    // One restaurant is left at this point, so the account has to stay active; the next removal is
    // the one that takes the last.
    EXPECT_TRUE(env.getDoc("users/" + homeOnly).value("active").toBool());
    // Removing the last deactivates the account and keeps its link.
    runTask(repository.deleteRestaurantAdmin(profile(homeOnly), "B"));
    // The roles are now empty while `restaurantId` still says B, so the home id alone does not
    // show that an admin manages a restaurant; `active` has to be read with it.
    const Map removed = env.getDoc("users/" + homeOnly);
    EXPECT_FALSE(removed.value("active").toBool());
    EXPECT_EQ(removed.value("restaurantId").toString(), "B");
    EXPECT_TRUE(removed.value("restaurantRoles").toMap().isEmpty());
    EXPECT_EQ(removed.value("deactivatedByRole").toString(), "SuperAdmin");
    EXPECT_TRUE(removed.value("deactivatedAt").isTimestamp());
}

TEST_F(SuperAdminRepositoryTest, RefusedChangesWriteNothing) {
    const QString admin = env.addUser("ana@example.com", "Admin", {{"restaurantId", "A"}});
    const QString off =
        env.addUser("off@example.com", "Admin", {{"restaurantId", "A"}, {"active", false}});
    const QString staff = env.addUser("sam@example.com", "Staff", {{"restaurantId", "A"}});
    // Differs from a real admin only by the letter case of the role, which shows that the role is
    // compared exactly.
    const QString lower = env.addUser("low@example.com", "admin", {{"restaurantId", "A"}});
    // This profile has an id but no document, so the refusal comes from the lookup. The one below
    // has no id at all and is refused with a different message.
    UserProfile missing;
    missing.uid = "nobody";
    UserProfile noId;
    // Holds a function instead of a task because a QCoro task starts when it is created. With
    // tasks in the table, all the operations would run at once while the array is being filled.
    struct Case {
        const char* what;
        std::function<QCoro::Task<void>()> run;
        const char* message;
    };
    const Case cases[] = {
        {"assign without id", [&] { return repository.assignAdminToRestaurant(noId, "B"); },
         "Admin account id is missing."},
        {"assign to blank", [&] { return repository.assignAdminToRestaurant(profile(admin), " "); },
         "Restaurant is missing."},
        {"assign unknown", [&] { return repository.assignAdminToRestaurant(missing, "B"); },
         "Admin account not found."},
        {"assign staff", [&] { return repository.assignAdminToRestaurant(profile(staff), "B"); },
         "Only restaurant Admin accounts can be assigned."},
        {"assign lower-case role",
         [&] { return repository.assignAdminToRestaurant(profile(lower), "B"); },
         "Only restaurant Admin accounts can be assigned."},
        {"assign deactivated",
         [&] { return repository.assignAdminToRestaurant(profile(off), "B"); },
         "This admin account is deactivated."},
        {"assign twice", [&] { return repository.assignAdminToRestaurant(profile(admin), "A"); },
         "This admin is already assigned to this restaurant."},
        {"remove staff", [&] { return repository.deleteRestaurantAdmin(profile(staff), "A"); },
         "Only restaurant Admin accounts can be deleted here."},
        {"remove elsewhere", [&] { return repository.deleteRestaurantAdmin(profile(admin), "B"); },
         "This admin does not belong to the selected restaurant."},
        {"remove deactivated", [&] { return repository.deleteRestaurantAdmin(profile(off), "A"); },
         "This admin account is already deactivated."},
    };
    // This admin is the target of three rows: the blank restaurant, the repeated assignment to A
    // and the removal from B. A partial write by any of them would make the comparison after the
    // loop fail.
    const Map before = env.getDoc("users/" + admin);
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.run()), QString::fromUtf8(c.message)) << c.what;
    }
    EXPECT_EQ(env.getDoc("users/" + admin), before);
}

TEST_F(SuperAdminRepositoryTest, TheRestaurantsAdminEmailIsTheFirstAdminsUntilThatOneLeaves) {
    const QString ana = env.addUser("ana@example.com", "Admin", {{"restaurantId", "A"}});
    const QString ben = env.addUser("ben@example.com", "Admin", {{"restaurantId", "A"}});
    // The order matters: Ana joins B first and becomes its `adminEmail`, and Ben's later
    // assignment must not replace her.
    runTask(repository.assignAdminToRestaurant(profile(ana), "B"));
    runTask(repository.assignAdminToRestaurant(profile(ben), "B"));
    EXPECT_EQ(env.getDoc("restaurants/B").value("adminEmail").toString(), "ana@example.com");

    // Ben leaves while the field names Ana, so it has to stay. Only the departure of the admin it
    // names clears it.
    runTask(repository.deleteRestaurantAdmin(profile(ben), "B"));
    EXPECT_EQ(env.getDoc("restaurants/B").value("adminEmail").toString(), "ana@example.com");
    env.setDoc("restaurants/B", {{"name", "Beta"}, {"adminEmail", " ANA@example.COM "}});
    runTask(repository.deleteRestaurantAdmin(profile(ana), "B"));
    EXPECT_FALSE(env.getDoc("restaurants/B").contains("adminEmail"));
}

TEST_F(SuperAdminRepositoryTest, ANewAdminIsRefusedForAnEMailInUseWhateverItsLetterCase) {
    env.addUser("staff@example.com", "Staff", {{"restaurantId", "A"}});
    env.addUser("ana@example.com", "Admin", {{"restaurantId", "A"}});
    // The typed e-mail has capitals and the stored one has none, so this is found by the
    // lower-case form. The message then depends on the role of the account found: Staff here,
    // Admin in the next check.
    EXPECT_EQ(errorOf(repository.createRestaurantAdmin("Staff@Example.com", "Sam", "secret1", "B")),
              "This email is already used by a Staff account.");
    EXPECT_EQ(errorOf(repository.createRestaurantAdmin(" ana@example.com ", "Ana", "secret1", "B")),
              "This email already has an admin login. Choose Assign Existing Admin so they keep "
              "the same password.");
    // An account without a users document is found by the accounts service itself.
    env.createAccount("bare@example.com");
    EXPECT_EQ(errorOf(repository.createRestaurantAdmin("bare@example.com", "Bo", "secret1", "B")),
              "This email is already registered. Assign that admin from the restaurant admins "
              "list so they keep the same login.");
    // None of the refused attempts may change who is signed in.
    EXPECT_EQ(env.auth().currentUser()->email, "root@example.com");
}

TEST_F(SuperAdminRepositoryTest, ANewAdminGetsALoginAndADocumentAndTheSuperAdminStaysSignedIn) {
    runTask(repository.createRestaurantAdmin(" New@Example.com ", " Nia Admin ", "secret1", "B"));
    // Found as typed; an all-lower-case search would not find this mix of letter case.
    EXPECT_FALSE(runTask(repository.findUserByEmail("new@example.com")));
    const auto found = runTask(repository.findUserByEmail("New@Example.com"));
    ASSERT_TRUE(found);
    const Map stored = env.getDoc("users/" + found->uid);
    EXPECT_EQ(stored.value("email").toString(), "New@Example.com");
    EXPECT_EQ(stored.value("name").toString(), "Nia Admin");
    EXPECT_EQ(stored.value("role").toString(), "Admin");
    EXPECT_EQ(stored.value("restaurantId").toString(), "B");
    EXPECT_EQ(stored.value("restaurantRoles").toMap(), (Map{{"B", "Admin"}}));
    EXPECT_TRUE(stored.value("active").toBool());
    EXPECT_FALSE(stored.value("allowMarkAsDelivered").toBool());
    // B had no `adminEmail` before, so its first admin fills it, just as an assignment would.
    EXPECT_EQ(env.getDoc("restaurants/B").value("adminEmail").toString(), "New@Example.com");
    EXPECT_EQ(env.auth().currentUser()->email, "root@example.com");
    // The accounts service finds the login by the lower-case e-mail, although the search over the
    // documents above did not.
    EXPECT_TRUE(env.auth().findAccount("new@example.com"));
}

TEST_F(SuperAdminRepositoryTest, TwoConsolesGivingOneAdminTwoRestaurantsAtOnceKeepBoth) {
    env.setDoc("restaurants/C", {{"name", "Gamma"}});
    const QString ana = env.addUser("ana@example.com", "Admin", {{"restaurantId", "A"}});
    // A second repository on the same store plays the other console.
    SuperAdminRepository other;
    bool first = false;
    bool second = false;
    // Sets the flag only when the task ends without an exception, so a failed assignment leaves it
    // false and the wait below cannot succeed. The task is taken by value, which keeps it in the
    // coroutine while it is suspended.
    const auto run = [](QCoro::Task<void> task, bool* done) -> QCoro::Task<void> {
        co_await std::move(task);
        *done = true;
    };
    // Both calls are started before either is awaited, so their transactions can overlap on the
    // same admin document.
    auto a = run(repository.assignAdminToRestaurant(profile(ana), "B"), &first);
    auto b = run(other.assignAdminToRestaurant(profile(ana), "C"), &second);
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    // A comes from the home id, B from the first console and C from the second. If one console
    // wrote back roles it had read before the other's change, B or C would be missing.
    EXPECT_EQ(roles(ana), (Map{{"A", "Admin"}, {"B", "Admin"}, {"C", "Admin"}}));
}

TEST_F(SuperAdminRepositoryTest, ProfileWritesLeaveOutAndDeleteBlankFields) {
    // A blank string and an absent value are tried together: "   " for mobile 2 and nullopt for
    // mobile 3 must both leave the field out of the document.
    const QString id = runTask(
        repository.createRestaurant(" 1 Main St ", "9876543210", "   ", std::nullopt, " Cafe "));
    Map stored = env.getDoc("restaurants/" + id);
    EXPECT_EQ(stored.value("name").toString(), "Cafe");
    EXPECT_EQ(stored.value("address").toString(), "1 Main St");
    EXPECT_EQ(stored.value("status").toString(), "active");
    EXPECT_FALSE(stored.contains("mobile2"));
    EXPECT_FALSE(stored.contains("mobile3"));
    EXPECT_TRUE(stored.value("createdAt").isTimestamp());

    // An empty address removes the one stored above, and mobile 2, left out at creation, is now
    // added. Every profile field is passed because the update replaces them all.
    runTask(repository.updateRestaurantProfile("", "https://img/logo.png", "9876543210",
                                               "9000000001", std::nullopt, "Cafe", std::nullopt,
                                               id));
    stored = env.getDoc("restaurants/" + id);
    EXPECT_FALSE(stored.contains("address"));
    EXPECT_EQ(stored.value("logoUrl").toString(), "https://img/logo.png");
    EXPECT_EQ(stored.value("mobile2").toString(), "9000000001");
    EXPECT_FALSE(stored.contains("qrCodeUrl"));

    runTask(repository.setRestaurantStatus(id, RestaurantStatus::deactivated));
    EXPECT_EQ(env.getDoc("restaurants/" + id).value("status").toString(), "deactivated");
}

TEST_F(SuperAdminRepositoryTest, LiveListsOrderNewestRestaurantsAndAdminsAsTheConsoleShowsThem) {
    // Declared before the subscriptions, so the lists are destroyed after them and the callbacks,
    // which hold references, never write to a dead list.
    QList<Restaurant> restaurants;
    QList<UserProfile> admins;
    // The subscriptions are kept in variables because updates stop when they end.
    auto r = repository.watchRestaurants([&](const QList<Restaurant>& l) { restaurants = l; }, {});
    auto a = repository.watchRestaurantAdmins([&](const QList<UserProfile>& l) { admins = l; }, {});
    env.setDoc("restaurants/old",
               {{"name", "Old"}, {"createdAt", Value(docstore::Timestamp{100, 0})}});
    env.setDoc("restaurants/new",
               {{"name", "New"}, {"createdAt", Value(docstore::Timestamp{200, 0})}});
    // The e-mails run against the names (z for Alice, y for bob), so the expected order shows
    // sorting by name and not by e-mail.
    env.addUser("z@example.com", "Admin", {{"name", "Alice"}});
    env.addUser("y@example.com", "Admin", {{"name", "bob"}});
    env.addUser("x@example.com", "admin", {{"name", "Lower"}});
    // Updates arrive later, through the event loop. The admin count stops at two because the role
    // "admin" does not match and the signed-in user is a SuperAdmin.
    ASSERT_TRUE(waitUntil([&] { return restaurants.size() == 2 && admins.size() == 2; }));
    // Restaurants without createdAt (A, B) are not listed.
    EXPECT_EQ(restaurants[0].id, "new");
    EXPECT_EQ(restaurants[1].id, "old");
    EXPECT_EQ(*admins[0].name, "Alice");
    EXPECT_EQ(*admins[1].name, "bob");
}

} // namespace
} // namespace velmora
