/*
 * Tests the settings rows on their own, then the settings pages inside a navigator host with a
 * document store, accounts and the real bindings. The page tests follow one path: sign in with a
 * role, put a page on the root navigator, find widgets by object name, act on them, and check the
 * widgets, the store or the message bar. Much of the work finishes asynchronously, so they wait
 * for a visible result or let the event loop run before checking. Navigator, registry and message
 * bar are shared by the whole process, which is why the fixture resets pages and registrations
 * around each test.
 */
#include "app/features/settings/views/settings_page.h"

#include "app/core/services/dashboard_settings.h"
#include "app/core/services/shell_pages.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/settings/bindings/settings_binding.h"
#include "app/features/settings/controllers/settings_controller.h"
#include "app/features/settings/views/profile_view.h"
#include "app/features/settings/views/screen_not_built_page.h"
#include "app/features/settings/views/settings_billing_section_page.h"
#include "app/features/settings/views/settings_permissions_section_page.h"
#include "app/features/settings/views/settings_section_pages.h"
#include "app/features/shell/bindings/shell_binding.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "app/features/shell/views/bottom_navigation_view.h"
#include "platform/settings/settings_store.h"
#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using testing::runTask;
using testing::spinFor;
using testing::waitUntil;

// The settings rows alone.
TEST(SettingsRowsTest, GroupedSectionDividesNeighboursAndShowsNothingWhenEmpty) {
    // Dividers sit between neighbours, so 0, 1 and 3 rows must give 0, 0 and 2 of them.
    for (int rows : {0, 1, 3}) {
        QList<QWidget*> list;
        for (int i = 0; i < rows; ++i) {
            list.append(new QWidget);
        }
        QWidget page;
        auto* section = new SettingsGroupedSection(list, &page);
        // A child counts as visible only when its parent is shown, so without this call the
        // visibility check would fail for the filled sections too.
        page.show();
        EXPECT_EQ(section->isVisible(), rows > 0) << rows;
        EXPECT_EQ(section->findChildren<QWidget*>("settingsDivider").size(), std::max(rows - 1, 0))
            << rows;
    }
}

TEST(SettingsRowsTest, NavRowTakesTheAccentItIsGivenElseTheApplications) {
    SettingsNavRow plain(AppIcon::menu, "Plain", "", {});
    SettingsNavRow red(AppIcon::logout, "Red", "", {}, AppColors::error);
    EXPECT_EQ(plain.accentColor(), AppColors::accent);
    EXPECT_EQ(red.accentColor(), AppColors::error);
    // The icon label carries its colour in the dynamic property "accent", which lets the test read
    // the colour without comparing pixels.
    EXPECT_EQ(red.findChild<QLabel*>("rowIcon")->property("accent").value<QColor>(),
              AppColors::error);
}

// A click only reports the wanted value. The switch stays at false after asking for true, moves
// when setValue(true) is called, and then stays at true after asking for false. This lets a page
// show the stored value even when a change is refused.
TEST(SettingsRowsTest, SwitchRowReportsTheNewValueAndMovesOnlyWhenToldTo) {
    QList<bool> asked;
    SettingsSwitchRow row(AppIcon::check, "Switch", "", false, [&](bool v) { asked.append(v); });
    row.toggle()->click();
    EXPECT_EQ(asked, QList<bool>{true});
    EXPECT_FALSE(row.toggle()->value());
    row.setValue(true);
    row.toggle()->click();
    EXPECT_EQ(asked, (QList<bool>{true, false}));
    EXPECT_TRUE(row.toggle()->value());
}

// The pages over a real store and accounts, with the shell's and the settings' registrations.
class SettingsScreensTest : public ::testing::Test {
protected:
    // Registrations left by an earlier test are dropped before the bindings add theirs. The host
    // is shown because some tests check visibility.
    void SetUp() override {
        ShellPages::resetForTesting();
        ShellBinding::dependencies();
        SettingsBinding::dependencies();
        host.resize(900, 800);
        host.show();
        // Later tests rely on these numbers: 9 and 2.5 cover a whole and a fractional rate, and 10
        // is the limit the permissions page has to load and keep.
        env.setDoc("restaurants/r1", {{"name", "Spice Route"},
                                      {"status", "active"},
                                      {"cgstPercentage", 9},
                                      {"sgstPercentage", 2.5},
                                      {"staffEditDeleteLimitMinutes", 10}});
    }
    // Pages are removed while the environment and the host still exist; both are fixture members
    // and are destroyed only after this method.
    void TearDown() override {
        ui::Navigator::root().clear();
        ShellPages::resetForTesting();
    }

    // Creates an account with the given role, signs it in and returns its uid. A test that signs
    // in twice must pass different emails or accept adding the same address again.
    QString signIn(const QString& role, const QString& email = QStringLiteral("me@r1.example"),
                   Map fields = {{"restaurantId", "r1"}, {"name", "Asha Menon"}}) {
        const QString uid = env.addUser(email, role, fields);
        env.signIn(email);
        // Puts the stored user document into the session directly, so the profile is there before
        // the role is loaded and any page is built.
        env.session().profile.set(UserProfile::fromFirestore(env.getDoc("users/" + uid), uid));
        // As the hub does when the shell opens.
        runTask(controller().loadUserRole());
        return uid;
    }
    SettingsController& controller() { return ui::Registry::find<SettingsController>(); }

    // The hub as the shell's Settings tab shows it, once the role is known.
    SettingsPage* openHub() {
        ui::Navigator::root().replaceAll({"hub", [] { return new SettingsPage; }});
        // Creating the hub starts another role load, and its rows are complete only once that has
        // ended. The short spin afterwards lets pending events run.
        EXPECT_TRUE(waitUntil([&] { return !controller().roleLoading.value(); }));
        spinFor(10);
        return qobject_cast<SettingsPage*>(ui::Navigator::root().currentWidget());
    }
    // Gives null when the page on top is not of the requested type, so callers asking for a
    // specific class should check the result.
    template <typename T = QWidget> T* current() {
        return qobject_cast<T*>(ui::Navigator::root().currentWidget());
    }
    // Collects titles in the order in which findChildren() meets the rows, so the comparisons
    // below cover the order of the rows as well as their presence.
    static QStringList rowTitles(QWidget* page) {
        QStringList titles;
        for (auto* row : page->findChildren<SettingsTapRow*>()) {
            titles.append(row->text());
        }
        return titles;
    }
    // Clicks a row of the page on top. A failed ASSERT here leaves only this helper, not the
    // calling test, which goes on with the old page still on top.
    void open(const char* rowName) {
        auto* row = ui::Navigator::root().currentWidget()->findChild<SettingsTapRow*>(rowName);
        ASSERT_TRUE(row) << rowName;
        row->click();
        spinFor(10);
    }

    // Declared before the host so that it is destroyed after it: members go in reverse order, and
    // widgets in the host may still use the environment.
    testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
};

TEST_F(SettingsScreensTest, HubAndRestaurantSetupShowTheRowsOfTheRole) {
    struct Case {
        const char* role;
        QStringList hub;
        QStringList restaurant;
        QStringList business;
        QString profileSubtitle;
    };
    // Staff expect an empty business list, although the hub gives them no row for that page; the
    // page has to leave out its rows by itself.
    const Case cases[] = {
        {"Staff",
         {"Restaurant setup", "Billing", "Navigation", "Kitchen", "Account"},
         {"Tables", "Stock Management"},
         {},
         "View your name and email"},
        {"Admin",
         {"Business", "Restaurant setup", "Billing", "Navigation", "Kitchen", "Account"},
         {"Tables", "Menu", "Staff", "Permissions", "Zomato / ImageKit", "Stock Management",
          "Add Quantity Stock"},
         {"Dashboard", "Transactions", "Activity Log", "Expenses", "Export", "Item Sales Report",
          "Inventory Reports"},
         "View account details and change password"},
    };
    for (const Case& c : cases) {
        // The role becomes part of the address, giving each pass of the loop its own account.
        signIn(c.role, QStringLiteral("%1@r1.example").arg(c.role));
        auto* hub = openHub();
        ASSERT_TRUE(hub);
        EXPECT_EQ(rowTitles(hub), c.hub) << c.role;
        open("hubRestaurantRow");
        EXPECT_EQ(rowTitles(current()), c.restaurant) << c.role;
        ui::Navigator::root().back();
        // Pushed directly instead of through the hub, because the row that leads here is missing
        // for staff and open() would fail.
        ui::Navigator::root().push(SettingsBusinessSectionPage::route());
        EXPECT_EQ(rowTitles(current()), c.business) << c.role;
        ui::Navigator::root().back();
        open("hubAccountRow");
        auto* profileRow = current()->findChild<SettingsTapRow*>("accountProfileRow");
        ASSERT_TRUE(profileRow);
        EXPECT_EQ(profileRow->findChild<QLabel*>("rowSubtitle")->text(), c.profileSubtitle);
        // Ends the session so that the next role starts from a signed-out state.
        env.signOut();
    }
}

TEST_F(SettingsScreensTest, RowsOpenRegisteredScreensAndSayWhenOneIsNotBuilt) {
    signIn("Admin");
    // Only the tables key gets an opener in this test. The stock row has none and must therefore
    // end on the placeholder page.
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenTables), [] {
        ui::Navigator::root().push({"tablesScreen", [] { return new QWidget; }});
    });
    openHub();
    open("hubRestaurantRow");
    open("restaurantTablesRow");
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "tablesScreen");
    ui::Navigator::root().back();
    open("restaurantStockRow");
    EXPECT_EQ(ui::Navigator::root().currentRouteName(),
              QString::fromLatin1(ScreenNotBuiltPage::kRouteName));
    // The placeholder takes its title from the row that was clicked, while the text below it is
    // the same for every key.
    EXPECT_EQ(current()->findChild<QLabel*>("pageTitle")->text(), "Stock Management");
    EXPECT_EQ(current()->findChild<QLabel*>("notBuiltText")->text(),
              QString::fromLatin1(ScreenNotBuiltPage::kText));
    // The back arrow returns to the section.
    current()->findChild<QToolButton*>("backButton")->click();
    spinFor(10);
    EXPECT_EQ(ui::Navigator::root().currentRouteName(),
              QString::fromLatin1(SettingsRestaurantSectionPage::kRouteName));
}

// Both inventory rows must lead to real pages, so the route names are compared with literal values
// rather than with the placeholder's name.
TEST_F(SettingsScreensTest, InventoryRowsOpenTheReportsHubAndTheAddStockPage) {
    signIn("Admin");
    openHub();
    open("hubBusinessRow");
    open("businessInventoryReportsRow");
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "inventory_reports_hub");
    // Back from the hub returns to the Business section.
    current()->findChild<QToolButton*>("backButton")->click();
    spinFor(10);
    EXPECT_EQ(ui::Navigator::root().currentRouteName(),
              QString::fromLatin1(SettingsBusinessSectionPage::kRouteName));
    // Returns from the Business section to the hub, where open() can find the next row; it
    // searches only the page on top.
    ui::Navigator::root().back();
    spinFor(10);
    open("hubRestaurantRow");
    open("restaurantAddQuantityStockRow");
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "inventory_add_quantity_stock");
}

TEST_F(SettingsScreensTest, SignOutAsksFirstAndSignsOutOnlyWhenConfirmed) {
    signIn("Staff");
    ui::Navigator::root().replaceAll(SettingsAccountSectionPage::route());
    // Opens the sign-out dialog and presses the named button in it. The dialog is awaited first,
    // because the button is looked up in whatever the navigator currently shows.
    const auto answer = [&](const char* button) {
        open("accountSignOutRow");
        ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        auto* choice = ui::Navigator::root().currentWidget()->findChild<QAbstractButton*>(button);
        ASSERT_TRUE(choice) << button;
        choice->click();
        spinFor(50);
    };
    // Cancelling comes first, as it must leave the user signed in and on the same page for the
    // second answer to be possible.
    answer("cancelButton");
    EXPECT_TRUE(env.auth().currentUser());
    EXPECT_EQ(ui::Navigator::root().currentRouteName(),
              QString::fromLatin1(SettingsAccountSectionPage::kRouteName));
    answer("confirmButton");
    ASSERT_TRUE(waitUntil([&] { return !env.auth().currentUser(); }));
}

// Runs the hub inside the real shell, since the point is that a choice made on a settings page
// changes the shell's bar without a restart.
TEST_F(SettingsScreensTest, KitchenOnlyHidesTheDashboardTabOfTheShellAtOnce) {
    signIn("Staff");
    ui::Navigator::root().replaceAll({"shell", [] { return new BottomNavigationView; }});
    auto* shell = current<BottomNavigationView>();
    ASSERT_TRUE(shell);
    ASSERT_EQ(shell->barButtons().size(), 3);
    shell->barButtons()[2]->click();
    // The hub is reached through the shell's tab, not through current(), which would return the
    // shell itself.
    auto* hub = qobject_cast<SettingsPage*>(shell->page(ShellTab::settings));
    ASSERT_TRUE(hub);
    ASSERT_TRUE(waitUntil([&] { return !controller().roleLoading.value(); }));
    spinFor(10);
    hub->findChild<SettingsTapRow*>("hubNavigationRow")->click();
    spinFor(10);
    auto* kitchenOnly = current()->findChild<QRadioButton*>("tabMode_kitchenOnly");
    ASSERT_TRUE(kitchenOnly);
    EXPECT_TRUE(current()->findChild<QRadioButton*>("tabMode_dashboardAndKitchen")->isChecked());
    kitchenOnly->click();
    // The bar's buttons are read again on every poll, because the count has to drop from three to
    // two while the shell stays open.
    ASSERT_TRUE(waitUntil([&] { return shell->barButtons().size() == 2; }));
    EXPECT_EQ(shell->barButtons()[0]->text(), "Kitchen");
    EXPECT_EQ(settings::SettingsStore::instance().getString("app_tab_mode"), "kitchenOnly");
    EXPECT_TRUE(kitchenOnly->isChecked());
    // Losing a tab must not move the user: the settings tab stays selected even though the bar now
    // has fewer buttons.
    EXPECT_EQ(ui::Registry::find<ShellController>().currentTab(), ShellTab::settings);

    // The dashboard switch of the same page stores at once and reaches its owner.
    current()->findChild<SettingsSwitchRow*>("orderCompletionNotificationRow")->toggle()->click();
    // The value is read through DashboardSettings rather than from the switch, which proves that
    // the change reached the code that uses it.
    ASSERT_TRUE(
        waitUntil([] { return DashboardSettings::orderCompletionNotificationEnabled()(); }));
    EXPECT_TRUE(current()
                    ->findChild<SettingsSwitchRow*>("orderCompletionNotificationRow")
                    ->toggle()
                    ->value());
}

TEST_F(SettingsScreensTest, BillingShowsRatesAndRefusesOutOfRangeWithNothingWritten) {
    signIn("Admin");
    ui::Navigator::root().replaceAll(SettingsBillingSectionPage::route());
    auto* page = current();
    auto* cgst = page->findChild<QLineEdit*>("cgstField");
    auto* sgst = page->findChild<QLineEdit*>("sgstField");
    ASSERT_TRUE(cgst && sgst);
    // The fields start empty and are filled when the load ends, so text in the first one marks
    // that moment. Both are set in the same step, and the second can then be read at once.
    ASSERT_TRUE(waitUntil([&] { return !cgst->text().isEmpty(); }));
    EXPECT_EQ(cgst->text(), "9");
    EXPECT_EQ(sgst->text(), "2.5");

    // A copy of the whole document taken before the refused save, to show later that no field of
    // it changed, not even the valid rate of 18.
    const Map before = env.getDoc("restaurants/r1");
    cgst->setText("18");
    // Just above the upper limit of 100, and paired with a valid rate, so a check of the first
    // field alone would not be enough.
    sgst->setText("100.01");
    page->findChild<QAbstractButton*>("saveGstButton")->click();
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              QString::fromLatin1(SettingsBillingSectionPage::kOutOfRange));
    // Gives a write that was started by mistake time to land; comparing at once could pass too
    // early.
    spinFor(20);
    EXPECT_EQ(env.getDoc("restaurants/r1"), before);

    // An empty field saves 0.
    cgst->setText(" 6 ");
    // Together with " 6 " above, this covers both parsing rules in one save: spaces are trimmed to
    // give 6, and the cleared field becomes 0.
    sgst->clear();
    page->findChild<QAbstractButton*>("saveGstButton")->click();
    ASSERT_TRUE(waitUntil([] {
        return ui::MessageBar::currentMessage() ==
               QString::fromLatin1(SettingsBillingSectionPage::kSaved);
    }));
    EXPECT_EQ(env.getDoc("restaurants/r1").value("cgstPercentage").toDouble(), 6);
    EXPECT_EQ(env.getDoc("restaurants/r1").value("sgstPercentage").toDouble(), 0);

    // While a save runs, the button cannot be pressed.
    controller().isSavingTax.set(true);
    // No save runs here. The flag is set by hand, which shows that the button follows the
    // controller and not the click.
    EXPECT_FALSE(page->findChild<QAbstractButton*>("saveGstButton")->isEnabled());
    controller().isSavingTax.set(false);
}

TEST_F(SettingsScreensTest, BillingFormatsRatesInTheirShortestForm) {
    // Whole numbers lose their decimals, so 9.0 reads "9", and fractions keep only the digits they
    // need, so 0.75 stays "0.75".
    const std::pair<double, const char*> cases[] = {{0, "0"},     {9.0, "9"},     {5, "5"},
                                                    {2.5, "2.5"}, {0.75, "0.75"}, {18.25, "18.25"}};
    for (const auto& [rate, text] : cases) {
        EXPECT_EQ(SettingsBillingSectionPage::formatTaxField(rate), text);
    }
    // Unreadable and empty text both give 0 instead of an error, so the save path sees a number in
    // either case.
    EXPECT_EQ(SettingsBillingSectionPage::parseTaxField(" 2.5 "), 2.5);
    EXPECT_EQ(SettingsBillingSectionPage::parseTaxField(""), 0);
    EXPECT_EQ(SettingsBillingSectionPage::parseTaxField("abc"), 0);
}

TEST_F(SettingsScreensTest, BillingForStaffHasNoRatesAndAFailedSaveSaysSo) {
    signIn("Staff");
    ui::Navigator::root().replaceAll(SettingsBillingSectionPage::route());
    EXPECT_FALSE(current()->findChild<QLineEdit*>("cgstField"));
    // Nothing has been chosen in this test yet, so this is the printer type the page starts with.
    EXPECT_TRUE(current()->findChild<QRadioButton*>("printerType_rugtek80")->isChecked());
    current()->findChild<QRadioButton*>("printerType_narrow58")->click();
    // The stored value is the type's name, not its index, so the name must stay readable by
    // whatever loads it.
    ASSERT_TRUE(waitUntil([] {
        return settings::SettingsStore::instance().getString("pos_printer_type") == "narrow58";
    }));
    EXPECT_TRUE(current()->findChild<QRadioButton*>("printerType_narrow58")->isChecked());
    current()->findChild<SettingsSwitchRow*>("autoPrintRow")->toggle()->click();
    // The fallback is false, so the wait can end only when true has really been stored.
    ASSERT_TRUE(waitUntil(
        [] { return settings::SettingsStore::instance().getBool("print_pdf_enabled", false); }));
    env.signOut();

    // An admin with no restaurant linked.
    signIn("Admin", "nolink@r1.example", {{"restaurantId", ""}});
    // This account has an empty restaurant id, which makes the save fail after the rates have
    // passed the range check.
    ui::Navigator::root().replaceAll(SettingsBillingSectionPage::route());
    current()->findChild<QLineEdit*>("cgstField")->setText("5");
    current()->findChild<QAbstractButton*>("saveGstButton")->click();
    ASSERT_TRUE(waitUntil([] {
        return ui::MessageBar::currentMessage() ==
               QString::fromLatin1(SettingsBillingSectionPage::kSaveFailed);
    }));
    // A failed save keeps the typed text and frees the button, so the user can try again without
    // entering the rate anew.
    EXPECT_EQ(current()->findChild<QLineEdit*>("cgstField")->text(), "5");
    EXPECT_TRUE(current()->findChild<QAbstractButton*>("saveGstButton")->isEnabled());
}

TEST_F(SettingsScreensTest, PermissionsLimitIsAWholeNumberOfZeroOrMore) {
    signIn("Admin");
    ui::Navigator::root().replaceAll(SettingsPermissionsSectionPage::route());
    auto* field = current()->findChild<QLineEdit*>("limitField");
    // Waits for the stored limit to load, because a late load could otherwise replace the text set
    // in the loop below.
    ASSERT_TRUE(waitUntil([&] { return field->text() == "10"; }));
    // One input for each way to be wrong: a fraction, a word, a negative number and an empty
    // field. Unlike a tax rate, an empty limit is refused and does not count as 0.
    for (const char* bad : {"1.5", "ten", "-3", ""}) {
        // Removes the message of the previous round. All the bad inputs give the same text, so a
        // leftover would make the next check pass without a new refusal.
        ui::MessageBar::cancelAll();
        field->setText(bad);
        current()->findChild<QAbstractButton*>("saveLimitButton")->click();
        EXPECT_EQ(ui::MessageBar::currentMessage(),
                  QString::fromLatin1(SettingsPermissionsSectionPage::kInvalidMinutes))
            << bad;
    }
    // Lets any pending write finish before the document is read; the limit must still be the 10
    // from the setup.
    spinFor(20);
    EXPECT_EQ(env.getDoc("restaurants/r1").value("staffEditDeleteLimitMinutes").toInt(), 10);
    // 0 is the lowest valid limit and must be stored like any other, and " 15 " shows that spaces
    // around the number are ignored.
    for (const auto& [text, minutes] : {std::pair{" 15 ", 15}, std::pair{"0", 0}}) {
        ui::MessageBar::cancelAll();
        field->setText(text);
        current()->findChild<QAbstractButton*>("saveLimitButton")->click();
        ASSERT_TRUE(waitUntil([] {
            return ui::MessageBar::currentMessage() ==
                   QString::fromLatin1(SettingsPermissionsSectionPage::kSaved);
        }));
        EXPECT_EQ(env.getDoc("restaurants/r1").value("staffEditDeleteLimitMinutes").toInt(),
                  minutes);
    }
}

TEST_F(SettingsScreensTest, PermissionsListTheUsersWithTheirDeliveredRight) {
    const QString me = signIn("Admin");
    ui::Navigator::root().replaceAll(SettingsPermissionsSectionPage::route());
    QWidget* page = current();
    // Looks the switch up by uid on every call and gives null while there is no such row. The
    // waits below use it this way, so they hold no pointer to a row that the page may have
    // replaced.
    const auto toggleOf = [&](const QString& uid) -> SettingsSwitch* {
        auto* row = page->findChild<QWidget*>("userRow_" + uid);
        return row ? row->findChild<SettingsSwitch*>("deliveredSwitch") : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return toggleOf(me) != nullptr; }));
    EXPECT_FALSE(toggleOf(me)->value());
    EXPECT_TRUE(page->findChild<QWidget*>("userRow_" + me)
                    ->findChildren<QLabel*>("rowSubtitle")
                    .first()
                    ->text()
                    .startsWith("Admin \u00B7 me@r1.example"));

    // The switch follows the stored right, which reaches the session for oneself.
    toggleOf(me)->click();
    // The row is tested for null before its value is read, as it may be absent for a moment while
    // the list updates.
    ASSERT_TRUE(waitUntil([&] { return toggleOf(me) && toggleOf(me)->value(); }));
    EXPECT_TRUE(env.getDoc("users/" + me).value("allowMarkAsDelivered").toBool());
    EXPECT_TRUE(env.session().profile.value()->allowMarkAsDelivered);

    // A refused change is shown in red and the switch keeps the stored value.
    env.session().selectedRestaurantId = QStringLiteral("r2");
    toggleOf(me)->click();
    ASSERT_TRUE(waitUntil([] {
        return ui::MessageBar::currentMessage() == "You can only manage users in your restaurant.";
    }));
    // The right was granted above, so true is the stored value that the switch has to keep after
    // the refusal.
    EXPECT_TRUE(toggleOf(me)->value());
    env.session().selectedRestaurantId.reset();

    // No restaurant linked: nobody to list.
    auto profile = *env.session().profile.value();
    profile.restaurantId = QString();
    env.session().profile.set(profile);
    ui::Navigator::root().replaceAll(SettingsPermissionsSectionPage::route());
    auto* message = current()->findChild<QLabel*>("usersMessage");
    // The label exists from the start, so its visibility, not its presence, tells that the page
    // has finished looking for users.
    ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }));
    EXPECT_EQ(message->text(), QString::fromLatin1(SettingsPermissionsSectionPage::kNoUsers));
}

TEST_F(SettingsScreensTest, ProfileShowsTheFormToAdminsAndReportsThePasswordChange) {
    signIn("Staff", "ravi@r1.example", {{"restaurantId", "r1"}, {"name", "ravi kumar"}});
    ui::Navigator::root().replaceAll(ProfileView::route());
    // The profile content appears only after a load, so the badge serves as the sign that the rest
    // can be read.
    ASSERT_TRUE(waitUntil([&] { return current()->findChild<QLabel*>("roleBadge") != nullptr; }));
    EXPECT_EQ(current()->findChild<QLabel*>("roleBadge")->text(), "Staff");
    // The avatar shows the first letter of the name in upper case: "ravi kumar" gives "R".
    EXPECT_EQ(current()->findChild<QLabel*>("profileAvatar")->text(), "R");
    EXPECT_TRUE(current()->findChild<QLabel*>("staffPasswordHint"));
    // Staff get the hint in place of the form, so the field must be absent altogether and not
    // merely hidden.
    EXPECT_FALSE(current()->findChild<QLineEdit*>("currentPasswordField"));
    env.signOut();

    signIn("Admin", "asha@r1.example");
    ui::Navigator::root().replaceAll(ProfileView::route());
    ASSERT_TRUE(waitUntil(
        [&] { return current()->findChild<QLineEdit*>("currentPasswordField") != nullptr; }));
    auto* currentField = current()->findChild<QLineEdit*>("currentPasswordField");
    auto* newField = current()->findChild<QLineEdit*>("newPasswordField");
    auto* confirmField = current()->findChild<QLineEdit*>("confirmPasswordField");
    EXPECT_EQ(currentField->echoMode(), QLineEdit::Password);
    // Two things are wrong here: the current password is empty and the new ones differ. The
    // message expected below shows that the missing current password is reported first.
    newField->setText("abc");
    confirmField->setText("xyz");
    current()->findChild<QAbstractButton*>("updatePasswordButton")->click();
    ASSERT_TRUE(waitUntil(
        [] { return ui::MessageBar::currentMessage() == "Enter your current password."; }));
    // A refusal leaves the typed text in place, whereas the successful change further down empties
    // all three fields.
    EXPECT_EQ(newField->text(), "abc");

    currentField->setText("secret1");
    newField->setText("fresh-secret");
    confirmField->setText("fresh-secret");
    current()->findChild<QAbstractButton*>("updatePasswordButton")->click();
    // Success is recognised by the title of the message, because its body carries the separate
    // note about other sessions.
    ASSERT_TRUE(waitUntil([] {
        return ui::MessageBar::currentTitle() == QString::fromLatin1(ProfileView::kUpdated);
    }));
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              QString::fromLatin1(ProfileView::kOtherSessionsEnded));
    EXPECT_TRUE(currentField->text().isEmpty());
    EXPECT_TRUE(newField->text().isEmpty());
    EXPECT_TRUE(confirmField->text().isEmpty());
}

} // namespace
} // namespace velmora
