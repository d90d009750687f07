/*
 * Runs StaffController with a real StaffRepository, so the messages compared here come partly from
 * the controller's own input checks and partly from the repository or the accounts layer below.
 * The fixture signs an admin in and sets the session profile by hand; the profile's restaurant
 * decides whom the admin may see and change. After an action the tests read the stored document,
 * the account or the outbox, so that a refusal is known by its missing effects as well as by its
 * message.
 */
#include "app/features/settings/controllers/staff_controller.h"

#include "app/core/testing/core_test_environment.h"
#include "platform/auth/local_auth.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using testing::runTask;
using testing::waitUntil;

// An admin "Asha" of restaurant r1 signed in over a real embedded store and real accounts.
class StaffControllerTest : public ::testing::Test {
protected:
    // The members are already built when this body runs. The uid must be stored before setProfile,
    // which copies it into the session profile.
    StaffControllerTest() {
        env.addRestaurant(QStringLiteral("r1"), QStringLiteral("Spice Route"));
        adminUid = env.addUser(QStringLiteral("asha@example.com"), QStringLiteral("Admin"),
                               {{"name", "Asha"}, {"restaurantId", "r1"}});
        env.signIn(QStringLiteral("asha@example.com"));
        setProfile(QStringLiteral("r1"));
    }

    // Replaces only the session's profile and leaves the users document as it is. With no
    // restaurant given, the admin stays signed in but has no restaurant in scope.
    void setProfile(std::optional<QString> restaurantId) {
        UserProfile profile;
        profile.uid = adminUid;
        profile.role = QStringLiteral("Admin");
        profile.restaurantId = std::move(restaurantId);
        env.session().profile.set(profile);
    }

    // A snapshot of the document at the time of the call; a test that needs the state after a
    // change has to call it again.
    StaffMember member(const QString& uid) {
        return StaffMember::fromFirestore(env.getDoc(QStringLiteral("users/") + uid), uid);
    }

    testing::CoreTestEnvironment env;
    QString adminUid;
    StaffRepository repository;
    // Keeps a reference to repository, so it has to be declared after it: members are built in
    // this order and destroyed in reverse.
    StaffController controller{repository};
};

// Each refused row has a single bad field and is valid otherwise, so its message can come only
// from the check it names. The accepted call comes afterwards and is padded with blanks on
// purpose.
TEST_F(StaffControllerTest, CreationChecksItsInputAndWritesTheStaffDocument) {
    struct Case {
        QString email, name, password, message;
    };
    const std::vector<Case> refused = {
        {"x@example.com", "   ", "secret1", "Staff name is required."},
        {"  ", "Ravi", "secret1", "Email is required."},
        {"x@example.com", "Ravi", "12345", "Password must be at least 6 characters."},
        // Six blanks pass the length check unchanged; the accounts layer refuses outer blanks.
        {"x@example.com", "Ravi", "      ", "Password must not begin or end with a space."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(runTask(controller.createStaff(c.email, c.name, c.password)), c.message);
        EXPECT_FALSE(controller.isBusy.value());
    }
    // Covers the row with six blanks as well, which got past the controller: the refusal further
    // down must leave no account behind either.
    EXPECT_FALSE(env.auth().findAccount(QStringLiteral("x@example.com")));

    // Records each value the flag takes. Exactly {true, false} means that it rose once and fell
    // once, and that listen does not report the value held at subscription.
    std::vector<bool> busy;
    auto watch = controller.isBusy.listen([&busy](bool value) { busy.push_back(value); });
    EXPECT_EQ(
        runTask(controller.createStaff(QStringLiteral(" ravi@example.com "),
                                       QStringLiteral(" Ravi Kumar "), QStringLiteral("secret7"))),
        std::nullopt);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // The admin stays signed in; the new account exists and has its document.
    EXPECT_EQ(env.auth().currentUser()->uid, adminUid);
    const auto account = env.auth().findAccount(QStringLiteral("ravi@example.com"));
    ASSERT_TRUE(account);
    const Map stored = env.getDoc(QStringLiteral("users/") + account->uid);
    EXPECT_EQ(stored.value("name").toString(), "Ravi Kumar");
    EXPECT_EQ(stored.value("email").toString(), "ravi@example.com");
    EXPECT_EQ(stored.value("role").toString(), "Staff");
    EXPECT_EQ(stored.value("restaurantId").toString(), "r1");
    EXPECT_TRUE(stored.value("active").toBool());
    EXPECT_FALSE(stored.value("allowMarkAsDelivered").toBool());
    EXPECT_TRUE(stored.value("createdAt").isTimestamp());

    // The same e-mail again is the accounts layer's refusal, shown as it is.
    const auto again = runTask(controller.createStaff(
        QStringLiteral("ravi@example.com"), QStringLiteral("Ravi"), QStringLiteral("secret7")));
    // Only the presence of a message is checked, since its wording belongs to the accounts layer.
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isEmpty());
}

// Goes through the refusals first and removes Ravi last. Removal only marks the document: active
// becomes false and the time and the admin's uid are added, while the name and the account stay.
TEST_F(StaffControllerTest, RemovalDeactivatesOnlyStaffOfTheRestaurant) {
    const QString staff = env.addUser(QStringLiteral("ravi@example.com"), QStringLiteral("Staff"),
                                      {{"name", "Ravi"}, {"restaurantId", "r1"}});
    const QString elsewhere =
        env.addUser(QStringLiteral("meera@example.com"), QStringLiteral("Staff"),
                    {{"name", "Meera"}, {"restaurantId", "r2"}});
    const QString otherAdmin =
        env.addUser(QStringLiteral("dev@example.com"), QStringLiteral("Admin"),
                    {{"name", "Dev"}, {"restaurantId", "r1"}});

    StaffMember self;
    // An id is all that is needed here, so the own account is recognised by its uid before
    // anything else about the member matters.
    self.id = adminUid;
    EXPECT_EQ(runTask(controller.deleteStaff(self)), "You cannot remove your own account here.");
    StaffMember ghost;
    ghost.id = QStringLiteral("nobody");
    EXPECT_EQ(runTask(controller.deleteStaff(ghost)), "Staff account not found.");
    EXPECT_EQ(runTask(controller.deleteStaff(member(elsewhere))),
              "You can only delete staff in your restaurant.");
    // Dev belongs to r1 like the admin, so it is the role that is refused here, with the same
    // message that Meera gets for her restaurant.
    EXPECT_EQ(runTask(controller.deleteStaff(member(otherAdmin))),
              "You can only delete staff in your restaurant.");

    EXPECT_EQ(runTask(controller.deleteStaff(member(staff))), std::nullopt);
    const Map stored = env.getDoc(QStringLiteral("users/") + staff);
    EXPECT_FALSE(stored.value("active").toBool());
    EXPECT_TRUE(stored.value("deactivatedAt").isTimestamp());
    EXPECT_EQ(stored.value("deactivatedBy").toString(), adminUid);
    EXPECT_EQ(stored.value("name").toString(), "Ravi"); // nothing else changes
    // The account is not deleted.
    EXPECT_TRUE(env.auth().findAccount(QStringLiteral("ravi@example.com")));

    // A reset request for the deactivated account is refused.
    EXPECT_EQ(runTask(controller.sendPasswordResetEmail(member(staff))),
              "This staff account is deactivated.");
}

// Two requests are refused and one is accepted, so the outbox must end with exactly one message; a
// refusal that still sent something would raise the count.
TEST_F(StaffControllerTest, ResetRequestsGoOnlyToActiveStaffWithAnEmail) {
    const QString staff = env.addUser(QStringLiteral("ravi@example.com"), QStringLiteral("Staff"),
                                      {{"name", "Ravi"}, {"restaurantId", "r1"}});
    const QString noMail =
        env.addUser(QStringLiteral("nomail@example.com"), QStringLiteral("Staff"),
                    {{"name", "Anon"}, {"restaurantId", "r1"}});
    env.setDoc(QStringLiteral("users/") + noMail,
               {{"name", "Anon"}, {"email", "  "}, {"role", "Staff"}, {"restaurantId", "r1"}});
    const QString elsewhere =
        env.addUser(QStringLiteral("meera@example.com"), QStringLiteral("Staff"),
                    {{"name", "Meera"}, {"restaurantId", "r2"}});

    EXPECT_EQ(runTask(controller.sendPasswordResetEmail(member(elsewhere))),
              "You can only manage staff in your restaurant.");
    EXPECT_EQ(runTask(controller.sendPasswordResetEmail(member(noMail))),
              "Staff email is missing.");
    EXPECT_EQ(runTask(controller.sendPasswordResetEmail(member(staff))), std::nullopt);
    EXPECT_EQ(env.auth().outbox().size(), 1);
}

TEST_F(StaffControllerTest, TheListFollowsTheRestaurantsActiveStaffByName) {
    env.addUser(QStringLiteral("z@example.com"), QStringLiteral("Staff"),
                {{"name", "zara"}, {"restaurantId", "r1"}});
    const QString blank = env.addUser(QStringLiteral("b@example.com"), QStringLiteral("Staff"),
                                      {{"name", "  "}, {"restaurantId", "r1"}});
    const QString ravi = env.addUser(QStringLiteral("r@example.com"), QStringLiteral("Staff"),
                                     {{"name", "Ravi"}, {"restaurantId", "r1"}});
    // `active` missing counts as active.
    env.setDoc(QStringLiteral("users/legacyish"),
               {{"name", "Amit"}, {"role", "Staff"}, {"restaurantId", "r1"}});
    env.addUser(QStringLiteral("gone@example.com"), QStringLiteral("Staff"),
                {{"name", "Gone"}, {"restaurantId", "r1"}, {"active", false}});
    env.addUser(QStringLiteral("other@example.com"), QStringLiteral("Staff"),
                {{"name", "Other"}, {"restaurantId", "r2"}});

    // Both are written by the watch callback through references and are declared before it, so
    // they outlive the subscription.
    QList<StaffMember> shown;
    int lists = 0;
    auto watch = controller.watchStaff(
        [&](const QList<StaffMember>& members) {
            shown = members;
            ++lists;
        },
        {});
    ASSERT_TRUE(waitUntil([&] { return lists > 0; }));
    QStringList names;
    for (const auto& m : shown) {
        names.append(m.name);
    }
    // The blank name is shown as "Staff" and sorted under that word, between "Ravi" and "zara".
    // The admin, the inactive "Gone" and "Other" of r2 are missing.
    EXPECT_EQ(names, (QStringList{"Amit", "Ravi", "Staff", "zara"}));
    EXPECT_EQ(shown[2].id, blank);

    // A removal shows at once in the live list.
    ASSERT_EQ(runTask(controller.deleteStaff(member(ravi))), std::nullopt);
    // Four members were shown and Ravi is removed. The same subscription has to deliver the
    // shorter list, as nothing subscribes again.
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 3; }));

    // Without a restaurant: one empty list, and every action names the missing link.
    setProfile(std::nullopt);
    // The optional tells a callback that never ran from one that delivered an empty list.
    std::optional<QList<StaffMember>> none;
    auto empty = controller.watchStaff([&](const QList<StaffMember>& m) { none = m; }, {});
    // Checked without waiting, so the empty list must arrive before watchStaff returns.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    const QString noRestaurant = QString::fromLatin1(StaffRepository::kNoRestaurant);
    // The input would pass all the controller's checks, so the message has to come from the
    // repository.
    EXPECT_EQ(runTask(controller.createStaff(QStringLiteral("n@example.com"), QStringLiteral("N"),
                                             QStringLiteral("secret1"))),
              noRestaurant);
    // shown still holds members delivered by the first watch, so these calls name a real member
    // and fail only for the missing restaurant.
    EXPECT_EQ(runTask(controller.deleteStaff(shown[0])), noRestaurant);
    EXPECT_EQ(runTask(controller.sendPasswordResetEmail(shown[0])), noRestaurant);
    EXPECT_EQ(runTask(controller.setAllowMarkAsDelivered(true, shown[0])), noRestaurant);
}

} // namespace
} // namespace velmora
