/*
 * Drives the settings, profile and staff controllers through the registry over an embedded store
 * and accounts. A call runs from the controller down to its repository or settings owner, and the
 * assertions then compare what was stored with what the observables show. The base fixture
 * registers the bindings and one restaurant, and two derived fixtures add access to the profile
 * and staff controllers. Where a user matters, a test signs in first, because sign-in also fills
 * the session profile. Coroutines are run to their end by runTask, and live watches and background
 * loads are awaited with waitUntil.
 */
#include "app/features/settings/controllers/settings_controller.h"

#include "app/core/services/dashboard_settings.h"
#include "app/core/services/kitchen_settings.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/settings/bindings/settings_binding.h"
#include "app/features/settings/controllers/profile_controller.h"
#include "app/features/settings/controllers/staff_controller.h"
#include "app/features/shell/bindings/shell_binding.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "platform/auth/auth_error.h"
#include "platform/settings/settings_store.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

using docstore::Map;
using testing::runTask;
using testing::waitUntil;

// A real embedded store and accounts, the shell's and the settings' registrations, and a
// signed-in user of restaurant "r1" whose profile the session holds.
class SettingsControllerTest : public ::testing::Test {
protected:
    // The page state is static and outlives the fixture, so it is reset before the bindings
    // register anything and again in TearDown; no test then starts with the pages of another.
    void SetUp() override {
        ShellPages::resetForTesting();
        ShellBinding::dependencies();
        SettingsBinding::dependencies();
        env.addRestaurant("r1", "Spice Route");
    }
    void TearDown() override { ShellPages::resetForTesting(); }

    // The steps depend on each other: addUser yields the uid, and the profile is read back from
    // users/<uid>, so the session holds exactly what was stored. A map passed as fields replaces
    // the default one as a whole, so a caller that gives only restaurantId gets a user without the
    // name "Asha".
    QString signIn(const QString& role, const QString& email = QStringLiteral("me@r1.example"),
                   Map fields = {{"restaurantId", "r1"}, {"name", "Asha"}}) {
        const QString uid = env.addUser(email, role, fields);
        env.signIn(email);
        env.session().profile.set(UserProfile::fromFirestore(env.getDoc("users/" + uid), uid));
        return uid;
    }
    SettingsController& controller() { return ui::Registry::find<SettingsController>(); }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the store, the
    // accounts and the session are there for the bindings and for the last page reset.
    testing::CoreTestEnvironment env;
};

// Walks one controller through four states in turn: nobody signed in, an account without a users
// document, a store that cannot be reached, and a real admin. The admin comes last, so that the
// role has to change from none to "Admin" on an object that has already been through the failures.
TEST_F(SettingsControllerTest, RoleIsNoneWithoutAUserOrItsDocument) {
    auto& c = controller();
    runTask(c.loadUserRole());
    EXPECT_EQ(c.role.value(), std::nullopt);
    EXPECT_FALSE(c.roleLoading.value());

    // createAccount makes only the account, so this sign-in gives a valid user whose users
    // document does not exist.
    env.createAccount("nodoc@r1.example");
    env.signIn("nodoc@r1.example");
    runTask(c.loadUserRole());
    EXPECT_EQ(c.role.value(), std::nullopt);
    EXPECT_FALSE(c.isAdmin());
    EXPECT_FALSE(c.roleLoading.value());

    // A read that fails ends the loading too, with no role.
    docstore::Firestore::setInstance(nullptr);
    // The account without a document is still signed in, so this load gets past the check for a
    // user and fails at the store.
    runTask(c.loadUserRole());
    EXPECT_EQ(c.role.value(), std::nullopt);
    EXPECT_FALSE(c.roleLoading.value());
    // Put back before the admin case, whose role has to be read from the store.
    docstore::Firestore::setInstance(env.db().store());

    env.signOut();
    signIn("Admin", "admin@r1.example");
    runTask(c.loadUserRole());
    EXPECT_EQ(c.role.value(), QStringLiteral("Admin"));
    EXPECT_TRUE(c.isAdmin());
}

// Each row is saved or refused as a pair. 100 is still allowed and 100.5 is not, and {18, 100.01}
// is refused for its second rate alone although 18 would be fine. NaN compares false with any
// bound, so only a test for being inside the range, and not one for being outside it, turns it
// away.
TEST_F(SettingsControllerTest, TaxRatesOutsideZeroToHundredAreRefusedWithNothingWritten) {
    signIn("Admin");
    auto& c = controller();
    struct Case {
        double cgst;
        double sgst;
        bool saved;
    };
    const Case cases[] = {
        {100, 0, true}, {2.5, 2.5, true},    {100.5, 0, false},
        {-1, 5, false}, {18, 100.01, false}, {std::numeric_limits<double>::quiet_NaN(), 5, false},
    };
    for (const Case& c2 : cases) {
        // Taken anew in each round, because the first two rows do change the document. Comparing
        // whole documents also catches a half-done save, such as 18 written for cgst before 100.01
        // is refused.
        const Map before = env.getDoc("restaurants/r1");
        EXPECT_EQ(runTask(c.saveTaxSettings(c2.cgst, c2.sgst)), c2.saved) << c2.cgst;
        EXPECT_FALSE(c.isSavingTax.value());
        const Map after = env.getDoc("restaurants/r1");
        if (c2.saved) {
            EXPECT_EQ(after.value("cgstPercentage").toDouble(), c2.cgst);
            EXPECT_EQ(after.value("sgstPercentage").toDouble(), c2.sgst);
            EXPECT_EQ(c.cgstPercentage.value(), c2.cgst);
        } else {
            EXPECT_EQ(after, before) << c2.cgst;
        }
    }
    // The session's restaurant follows, so billing on this device reads the new rates.
    runTask(c.loadTaxSettings());
    // The last pair that was saved is {2.5, 2.5}; the four refused rows after it must not have
    // reached the session's restaurant.
    EXPECT_EQ(c.cgstPercentage.value(), 2.5);
}

// The values 5 and 10 are valid, so neither call can end early with false; the error comes from
// the saving itself. Both copies keep their initial 0, because a copy changes only after the owner
// has stored the value.
TEST_F(SettingsControllerTest, FailedSavesThrowAndClearTheirSavingFlag) {
    // No restaurant linked: both saves raise the service's error.
    signIn("Admin", "nolink@r1.example", {{"restaurantId", ""}});
    auto& c = controller();
    EXPECT_THROW(runTask(c.saveTaxSettings(5, 5)), AppError);
    EXPECT_FALSE(c.isSavingTax.value());
    EXPECT_EQ(c.cgstPercentage.value(), 0);
    EXPECT_THROW(runTask(c.saveStaffEditDeleteLimit(10)), AppError);
    EXPECT_FALSE(c.isSavingStaffLimit.value());
    EXPECT_EQ(c.staffEditDeleteLimitMinutes.value(), 0);
}

// Saving 15 first makes the later 0 a real change of the document and not just the starting value.
// The refused -1 then has to leave both the document and the copy at that 0.
TEST_F(SettingsControllerTest, StaffLimitOfZeroIsSavedAndANegativeOneRefused) {
    signIn("Admin");
    auto& c = controller();
    EXPECT_TRUE(runTask(c.saveStaffEditDeleteLimit(15)));
    EXPECT_EQ(env.getDoc("restaurants/r1").value("staffEditDeleteLimitMinutes").toInt(), 15);
    EXPECT_TRUE(runTask(c.saveStaffEditDeleteLimit(0)));
    EXPECT_EQ(env.getDoc("restaurants/r1").value("staffEditDeleteLimitMinutes").toInt(), 0);
    EXPECT_FALSE(runTask(c.saveStaffEditDeleteLimit(-1)));
    EXPECT_EQ(env.getDoc("restaurants/r1").value("staffEditDeleteLimitMinutes").toInt(), 0);
    EXPECT_EQ(c.staffEditDeleteLimitMinutes.value(), 0);
}

// Needs no signed-in user, since these preferences belong to the device. Each setter is checked at
// one or more of three places: the key in the settings store, the owner's observable and the
// controller's copy.
TEST_F(SettingsControllerTest, SettersStoreThroughTheOwnersWhoseListenersHearAtOnce) {
    auto& c = controller();
    auto& store = settings::SettingsStore::instance();
    runTask(c.setKitchenShowTableAllOrders(false));
    runTask(c.setKitchenBackgroundOrderRingtoneEnabled(false));
    runTask(c.setOrderCompletionNotificationEnabled(true));
    runTask(c.setPrinterType(PosPrinterType::narrow58));
    runTask(c.setPrintPdfEnabled(true));
    // The fallback is the opposite of the expected value, so a key that was never written would
    // return true and fail here. The check of print_pdf_enabled below does the same with false.
    EXPECT_FALSE(store.getBool("kitchen_show_table_all_orders", true));
    EXPECT_FALSE(KitchenSettings::showTableAllOrders().value());
    EXPECT_FALSE(KitchenSettings::backgroundOrderRingtoneEnabled().value());
    EXPECT_TRUE(DashboardSettings::orderCompletionNotificationEnabled().value());
    EXPECT_EQ(store.getString("pos_printer_type"), "narrow58");
    EXPECT_TRUE(store.getBool("print_pdf_enabled", false));
    EXPECT_EQ(c.printerType.value(), PosPrinterType::narrow58);

    // A value changed behind the controller's back shows on the next load.
    runTask(KitchenSettings::setVoiceAnnouncementEnabled(true));
    runTask(c.loadKitchenSettings());
    EXPECT_TRUE(c.kitchenVoiceAnnouncementEnabled.value());
    // The reload copies every kitchen value from the owner, so the false set at the start must
    // come back and not the default of true.
    EXPECT_FALSE(c.kitchenShowTableAllOrders.value());
}

// The half without a shell has to come first, because the lookup further down creates the
// ShellController and it would then exist for both.
TEST_F(SettingsControllerTest, TabModeReachesAnOpenShellAndIsOnlyStoredWithoutOne) {
    auto& c = controller();
    runTask(c.setAppTabMode(AppTabMode::kitchenOnly));
    EXPECT_EQ(settings::SettingsStore::instance().getString("app_tab_mode"), "kitchenOnly");
    // Changing the mode must not bring a shell into being just to tell it about the new tabs.
    EXPECT_FALSE(ui::Registry::isCreated<ShellController>());

    auto& shell = ui::Registry::find<ShellController>();
    runTask(c.setAppTabMode(AppTabMode::dashboardOnly));
    EXPECT_EQ(shell.appTabMode.value(), AppTabMode::dashboardOnly);
    // The settings tab stays visible beside the dashboard, so the user can still reach the switch
    // that changes the mode back.
    EXPECT_EQ(shell.visibleTabs(), (QList<ShellTab>{ShellTab::dashboard, ShellTab::settings}));
}

class ProfileControllerTest : public SettingsControllerTest {
protected:
    // Returns only after the controller's load has ended, so tests read a settled profile. A load
    // that never ends is recorded as a failure, but the reference is still returned: a fatal
    // ASSERT cannot be used in a function that returns a value.
    ProfileController& profile() {
        auto& p = ui::Registry::find<ProfileController>();
        EXPECT_TRUE(waitUntil([&] { return !p.isLoading.value(); }));
        return p;
    }
};

// Several rows break more than one rule, and the message tells which check came first. In the
// first row the current password is empty, "abc" is too short and "xyz" differs from it, yet the
// empty password is reported. "abcde" has five characters and fails on length, while "abcdef" has
// six and gets as far as the comparison with "abcdeg".
TEST_F(ProfileControllerTest, PasswordChecksComeInTheirOrderAndNothingIsTrimmed) {
    signIn("Admin", "admin@r1.example");
    auto& p = profile();
    struct Case {
        const char* current;
        const char* fresh;
        const char* confirmation;
        const char* message;
    };
    const Case cases[] = {
        {"", "abc", "xyz", "Enter your current password."},
        {"secret1", "abcde", "abcde", "New password must be at least 6 characters."},
        {"secret1", "abcdef", "abcdeg", "New passwords do not match."},
        {"secret1", "secret1", "secret1",
         "New password must be different from the current password."},
        {"wrong-one", "abcdef", "abcdef", "Current password is incorrect."},
    };
    for (const Case& c : cases) {
        const auto message = runTask(p.changePassword(c.current, c.fresh, c.confirmation));
        // A fatal check, because the next line dereferences the optional.
        ASSERT_TRUE(message) << c.message;
        EXPECT_EQ(*message, QString::fromLatin1(c.message));
        EXPECT_FALSE(p.isSaving.value());
    }
    // A blank and five letters are six characters: the length check lets it through (the
    // accounts layer then refuses outer blanks, which sign-in would trim away).
    const auto padded = runTask(p.changePassword("secret1", " abcde", " abcde"));
    ASSERT_TRUE(padded);
    EXPECT_NE(*padded, QStringLiteral("New password must be at least 6 characters."));

    // Works only if none of the refused attempts above has changed the password, since it still
    // gives "secret1" as the current one.
    EXPECT_EQ(runTask(p.changePassword("secret1", "fresh-secret", "fresh-secret")), std::nullopt);
    env.signOut();
    EXPECT_NO_THROW(env.signIn("admin@r1.example", "fresh-secret"));
}

// Two LocalAuth objects stand for two devices. They share the accounts, and each keeps its own
// session.
TEST_F(ProfileControllerTest, PasswordChangeEndsTheAccountsOtherSessions) {
    signIn("Admin", "admin@r1.example");
    // Another device of the same account.
    auth::LocalAuthOptions options;
    options.databasePath = env.databasePath();
    // With the same database path but a separate session store, signing in here does not replace
    // the session that env holds.
    options.sessionStore = std::make_shared<auth::MemorySessionStore>();
    auth::LocalAuth other(options);
    runTask(other.signInWithEmailAndPassword("admin@r1.example", "secret1"));
    ASSERT_TRUE(other.currentUser());

    auto& p = profile();
    EXPECT_EQ(runTask(p.changePassword("secret1", "fresh-secret", "fresh-secret")), std::nullopt);
    // The other device's session is gone; this one's stays.
    EXPECT_THROW(runTask(other.updatePassword("other-secret")), auth::AuthError);
    EXPECT_TRUE(env.auth().currentUser());
    // A second change proves that this session can still act on the account, and that
    // "fresh-secret" is now the current password.
    EXPECT_EQ(runTask(p.changePassword("fresh-secret", "third-secret", "third-secret")),
              std::nullopt);
}

// The stored name is blank, so the display name falls back to the part of the e-mail before the @,
// "ravi.k".
TEST_F(ProfileControllerTest, StaffMayNotChangeAPasswordAndNamesFallBack) {
    signIn("Staff", "ravi.k@r1.example", {{"restaurantId", "r1"}, {"name", "  "}});
    auto& p = profile();
    EXPECT_FALSE(p.isAdmin());
    EXPECT_EQ(p.displayName(), "ravi.k");
    EXPECT_EQ(p.displayEmail(), "ravi.k@r1.example");
    // Three empty strings would also fail the check for a current password, so this message shows
    // that the role is checked before any input.
    EXPECT_EQ(runTask(p.changePassword("", "", "")),
              QStringLiteral("Only restaurant admin can change password here."));

    // No profile and no e-mail.
    env.signOut();
    env.session().profile.set(std::nullopt);
    // The controller already loaded once in profile(), so the emptied session has to be loaded
    // explicitly.
    runTask(p.loadProfile());
    EXPECT_EQ(p.profile.value(), std::nullopt);
    EXPECT_EQ(p.displayName(), "User");
    EXPECT_EQ(p.displayEmail(), "");
}

class StaffRepositoryTest : public SettingsControllerTest {
protected:
    StaffController& staff() { return ui::Registry::find<StaffController>(); }
    // Takes one list from a live watch. The callback writes to seen and delivered by reference;
    // watch is declared after them and so is destroyed before them.
    QList<StaffMember> users() {
        QList<StaffMember> seen;
        bool delivered = false;
        auto watch = staff().watchRestaurantUsers(
            [&](const QList<StaffMember>& list) {
                seen = list;
                delivered = true;
            },
            {});
        EXPECT_TRUE(waitUntil([&] { return delivered; }));
        return seen;
    }
};

TEST_F(StaffRepositoryTest, ListsTheRestaurantsActiveAdminsThenStaffByName) {
    const QString me =
        signIn("Admin", "asha@r1.example", {{"restaurantId", "r1"}, {"name", "asha"}});
    env.setDoc("users/s1", {{"name", "Zoya"}, {"role", "Staff"}, {"restaurantId", "r1"}});
    env.setDoc("users/s2", {{"name", "bala"}, {"role", "Staff"}, {"restaurantId", "r1"}});
    env.setDoc("users/s3",
               {{"name", "Gone"}, {"role", "Staff"}, {"restaurantId", "r1"}, {"active", false}});
    env.setDoc("users/s4", {{"name", "Other"}, {"role", "Staff"}, {"restaurantId", "r2"}});
    env.setDoc("users/a2", {{"name", "Zed"}, {"role", "Admin"}, {"restaurantId", "r1"}});
    env.setDoc("users/x1", {{"name", "Root"}, {"role", "SuperAdmin"}, {"restaurantId", "r1"}});
    QStringList ids;
    for (const StaffMember& m : users()) {
        ids.append(m.id);
    }
    // Admins come first, asha before Zed, then staff, bala before Zoya. Case is ignored, as a
    // plain comparison would put "Zoya" before "bala". Left out are s3 (inactive), s4 (another
    // restaurant) and x1 (neither Admin nor Staff).
    EXPECT_EQ(ids, (QStringList{me, "a2", "s2", "s1"}));

    // Without a restaurant in scope: one empty list.
    auto profile = *env.session().profile.value();
    profile.restaurantId = QString();
    env.session().profile.set(profile);
    EXPECT_TRUE(users().isEmpty());
}

// The members passed in carry nothing but an id, so each refusal must come from the stored
// document and not from what the caller claims about the user.
TEST_F(StaffRepositoryTest, DeliveredRightIsCheckedStoredAndFollowedBySelf) {
    const QString me = signIn("Admin", "asha@r1.example");
    env.setDoc("users/s1", {{"name", "Zoya"}, {"role", "Staff"}, {"restaurantId", "r1"}});
    env.setDoc("users/s2", {{"name", "Out"}, {"role", "Staff"}, {"restaurantId", "r2"}});
    env.setDoc("users/s3",
               {{"name", "Gone"}, {"role", "Staff"}, {"restaurantId", "r1"}, {"active", false}});
    env.setDoc("users/x1", {{"name", "Root"}, {"role", "SuperAdmin"}, {"restaurantId", "r1"}});
    struct Case {
        const char* uid;
        const char* message; // nullptr: stored
    };
    const Case cases[] = {
        {"s1", nullptr},
        {"missing", "User account not found."},
        {"s2", "You can only manage users in your restaurant."},
        {"x1", "Only Admin and Staff permissions can be changed."},
        {"s3", "This account is deactivated."},
    };
    for (const Case& c : cases) {
        StaffMember member;
        member.id = QString::fromLatin1(c.uid);
        const auto message = runTask(staff().setAllowMarkAsDelivered(true, member));
        if (c.message) {
            EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.uid;
        } else {
            EXPECT_EQ(message, std::nullopt);
            EXPECT_TRUE(env.getDoc(QStringLiteral("users/") + c.uid)
                            .value("allowMarkAsDelivered")
                            .toBool());
        }
    }
    // Granting the right to s1 must not touch the admin's own session; only the change to the own
    // uid below is copied into it, without a new sign-in.
    EXPECT_FALSE(env.session().profile.value()->allowMarkAsDelivered);
    StaffMember self;
    self.id = me;
    EXPECT_EQ(runTask(staff().setAllowMarkAsDelivered(true, self)), std::nullopt);
    EXPECT_TRUE(env.session().profile.value()->allowMarkAsDelivered);
}

} // namespace
} // namespace velmora
