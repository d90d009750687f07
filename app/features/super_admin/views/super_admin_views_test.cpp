// The console's screens over an embedded store: what they send, what they refuse and what they
// ask before they change anything.

#include "app/core/testing/core_test_environment.h"
#include "app/features/super_admin/bindings/super_admin_binding.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/super_admin/views/create_restaurant_view.h"
#include "app/features/super_admin/views/edit_restaurant_view.h"
#include "app/features/super_admin/views/restaurant_admins_view.h"
#include "app/features/super_admin/views/super_admin_home_view.h"
#include "app/features/super_admin/widgets/restaurant_profile_fields.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;
using testing::waitUntil;

// Each test starts signed in as a super admin, with one active restaurant "A" in the store and the
// home screen on show. The host is declared after the environment, so it is destroyed first and
// its widgets go while the store still exists.
class SuperAdminViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.addUser("root@example.com", "SuperAdmin");
        env.signIn("root@example.com");
        env.setDoc("restaurants/A", {{"name", "Alpha"},
                                     {"status", "active"},
                                     {"mobile1", "9876543210"},
                                     {"logoUrl", "https://img.invalid/logo.png"},
                                     {"createdAt", Value(docstore::Timestamp{100, 0})}});
        // Runs once the user and the restaurant are in place and before the home view is built,
        // because that view holds a reference to the controller.
        SuperAdminBinding::dependencies();
        host.resize(900, 900);
        host.show();
        ui::Navigator::root().replaceAll({"superAdmin", [] { return new SuperAdminHomeView; }});
        // The list fills asynchronously. Tests below click a card's button or take
        // restaurants.value().first() straight away, which needs at least one entry.
        ASSERT_TRUE(waitUntil([] { return !console().restaurants.value().isEmpty(); }));
    }
    // The root navigator is shared by all tests, so its screens are dropped here, before the host
    // and the environment are destroyed.
    void TearDown() override { ui::Navigator::root().clear(); }

    static SuperAdminController& console() { return ui::Registry::find<SuperAdminController>(); }
    static QWidget* current() { return ui::Navigator::root().currentWidget(); }
    // Searches the screen that is current at the time of the call, so the same name can find
    // another widget after navigation. The result is null when nothing matches, and one test waits
    // on exactly that.
    template <typename T> static T* child(const char* name) {
        return current()->findChild<T*>(QString::fromLatin1(name));
    }
    // Counts the documents in the store itself, not the controller's list, so a write shows even
    // if no screen has redrawn.
    int restaurantCount() { return runTask(env.db().collection("restaurants").get()).size(); }

    testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
};

// Submits three times: with nothing filled in, with only the restaurant part, and with everything.
// Only the last may write.
TEST_F(SuperAdminViewsTest, TheCreateFormSendsNothingUntilItsFieldsPass) {
    child<QPushButton>("addRestaurantButton")->click();
    ASSERT_EQ(ui::Navigator::root().currentRouteName(), CreateRestaurantView::kRouteName);
    // Both messages are expected from a single click, so a failed name must not stop the mobile
    // numbers from being checked.
    child<QPushButton>("superAdminSubmitButton")->click();
    EXPECT_EQ(child<QLabel>("restaurantNameFieldError")->text(), "Restaurant name is required.");
    EXPECT_EQ(child<QLabel>("mobile1FieldError")->text(), "Mobile number is required.");

    child<QLineEdit>("restaurantNameField")->setText("Beta");
    // This is also Alpha's number. The form is expected to accept it, so two restaurants may share
    // one.
    child<QLineEdit>("mobile1Field")->setText("9876543210");
    child<QPushButton>("superAdminSubmitButton")->click();
    // The admin part is required: its message is shown and nothing is written.
    ASSERT_TRUE(
        waitUntil([] { return ui::MessageBar::currentMessage() == "Admin name is required."; }));
    // The one document is Alpha from SetUp; the refused form must not have left a restaurant
    // behind without its admin.
    EXPECT_EQ(restaurantCount(), 1);

    child<QLineEdit>("adminNameField")->setText("Bo");
    child<QLineEdit>("adminEmailField")->setText("bo@example.com");
    child<QLineEdit>("adminPasswordField")->setText("secret1");
    child<QPushButton>("superAdminSubmitButton")->click();
    // The return to the home route marks the end of the save, so the message and the count are
    // read only after it.
    ASSERT_TRUE(
        waitUntil([] { return ui::Navigator::root().currentRouteName() == "superAdmin"; }, 10000));
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              "Restaurant created and a new admin login was added.");
    EXPECT_EQ(restaurantCount(), 2);
}

// Replaces the file dialog with a function that returns a known path, then follows the picker
// through pick, remove and a file it cannot decode.
TEST_F(SuperAdminViewsTest, APickedLogoIsShownAsPngAndRemoveDropsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("logo.jpg");
    // Saved as a JPEG, so the pick has to go through the conversion to PNG before the preview can
    // show it.
    QImage wide(2400, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkRed);
    ASSERT_TRUE(wide.save(path, "JPG", 85));
    RestaurantLogoPicker::setFileChooser([path](QWidget*) { return path; });
    ui::Navigator::root().push(CreateRestaurantView::route());
    auto* picker = current()->findChild<QWidget*>("logoPicker");
    auto* pick = picker->findChild<QPushButton*>("pickImageButton");
    pick->click();
    EXPECT_EQ(pick->text(), "Change Logo");
    auto* remove = picker->findChild<QPushButton*>("removeImageButton");
    // isHidden() reads the widget's own flag, so the result does not depend on whether its parents
    // are on screen yet.
    EXPECT_FALSE(remove->isHidden());
    EXPECT_FALSE(picker->findChild<QLabel*>("imagePreview")->pixmap().isNull());
    // The button only emits a signal. The label returns to "Pick Logo" because the form answers by
    // setting the picker's image again.
    remove->click();
    EXPECT_EQ(pick->text(), "Pick Logo");
    EXPECT_TRUE(remove->isHidden());

    // A file that is not an image says so and changes nothing.
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    // Closing flushes the text to disk before the picker opens the same file.
    text.close();
    RestaurantLogoPicker::setFileChooser([&text](QWidget*) { return text.fileName(); });
    pick->click();
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Could not pick image: The file is not an image.");
    EXPECT_EQ(pick->text(), "Pick Logo");
    // The chooser is static and would outlive this test. An empty function brings the dialog back
    // and drops the lambda that refers to the local file object.
    RestaurantLogoPicker::setFileChooser({});
}

// Saves the same restaurant twice: once untouched, when the stored address must survive, and once
// after Remove.
TEST_F(SuperAdminViewsTest, EditingKeepsTheLogoUntilItIsRemoved) {
    ui::Navigator::root().push(EditRestaurantView::route(console().restaurants.value().first()));
    child<QPushButton>("superAdminSubmitButton")->click();
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().currentRouteName() == "superAdmin"; }));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Restaurant updated successfully.");
    EXPECT_EQ(env.getDoc("restaurants/A").value("logoUrl").toString(),
              "https://img.invalid/logo.png");

    ui::Navigator::root().push(EditRestaurantView::route(console().restaurants.value().first()));
    current()
        ->findChild<QWidget*>("logoPicker")
        ->findChild<QPushButton*>("removeImageButton")
        ->click();
    child<QPushButton>("superAdminSubmitButton")->click();
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().currentRouteName() == "superAdmin"; }));
    // The field has to be gone from the document, not merely left empty.
    EXPECT_FALSE(env.getDoc("restaurants/A").contains("logoUrl"));
}

// Goes through cancel, confirm and activate on one restaurant, reading the stored status after
// each.
TEST_F(SuperAdminViewsTest, DeactivationAsksFirstAndActivationDoesNot) {
    child<QPushButton>("deactivateButton")->click();
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    child<QPushButton>("cancelButton")->click();
    ASSERT_TRUE(waitUntil([] { return !ui::Navigator::root().isDialogOpen(); }));
    EXPECT_EQ(env.getDoc("restaurants/A").value("status").toString(), "active");

    child<QPushButton>("deactivateButton")->click();
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    child<QPushButton>("confirmButton")->click();
    ASSERT_TRUE(
        waitUntil([&] { return env.getDoc("restaurants/A").value("status") == "deactivated"; }));
    // The activate button appears only once the home screen has redrawn the card with its new
    // status, so it is waited for before the click.
    ASSERT_TRUE(waitUntil([] { return child<QPushButton>("activateButton") != nullptr; }));
    child<QPushButton>("activateButton")->click();
    // Checked without waiting, straight after the click, so activation must not have opened a
    // dialog within it.
    EXPECT_FALSE(ui::Navigator::root().isDialogOpen());
    ASSERT_TRUE(waitUntil([&] { return env.getDoc("restaurants/A").value("status") == "active"; }));
}

// Ana manages both A and B, Ben only A. Removing Ana from A leaves her active for B, while
// removing Ben turns his account inactive.
TEST_F(SuperAdminViewsTest, RemovingAnAdminSaysWhetherTheyKeepTheirLogin) {
    env.setDoc("restaurants/B",
               {{"name", "Beta"}, {"createdAt", Value(docstore::Timestamp{200, 0})}});
    env.addUser("ana@example.com", "Admin",
                {{"name", "Ana"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"B", "Admin"}}}});
    env.addUser("ben@example.com", "Admin", {{"name", "Ben"}, {"restaurantId", "A"}});
    ASSERT_TRUE(waitUntil([] { return console().admins.value().size() == 2; }));
    Restaurant alpha;
    // There are two restaurants now, so Alpha is found by id and not by its place in the list.
    for (const Restaurant& r : console().restaurants.value()) {
        if (r.id == "A") {
            alpha = r;
        }
    }
    ui::Navigator::root().push(RestaurantAdminsView::route(alpha));
    // Nobody to give Alpha to: both already manage it.
    child<QPushButton>("assignExistingButton")->click();
    EXPECT_EQ(ui::MessageBar::currentMessage(), "No other active admins are available to assign.");
    EXPECT_FALSE(ui::Navigator::root().isDialogOpen());

    // Gives null both for an unknown name and for a card without a delete button. The last check
    // means the second case, as Ben's card has been seen by then.
    const auto deleteButtonOf = [](const QString& name) -> QToolButton* {
        for (QWidget* card : current()->findChildren<QWidget*>("adminCard")) {
            if (card->findChild<QLabel*>("adminName")->text() == name) {
                return card->findChild<QToolButton*>("deleteAdminButton");
            }
        }
        return nullptr;
    };
    struct Case {
        const char* name;
        const char* title;
        bool activeAfter;
    };
    for (const Case& c :
         {Case{"Ana", "Remove from restaurant?", true}, Case{"Ben", "Delete admin?", false}}) {
        deleteButtonOf(c.name)->click();
        ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        EXPECT_TRUE(current()->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively) !=
                    nullptr);
        bool titled = false;
        // The dialog's title is matched by its text among all labels of the current screen.
        for (QLabel* label : current()->findChildren<QLabel*>()) {
            titled = titled || label->text() == QLatin1String(c.title);
        }
        EXPECT_TRUE(titled) << c.name;
        child<QPushButton>("confirmButton")->click();
        // The message carries the name, so the one left over from Ana cannot satisfy the wait for
        // Ben.
        ASSERT_TRUE(waitUntil([&] {
            return ui::MessageBar::currentMessage() ==
                   QString::fromLatin1(c.name) + " has been removed.";
        })) << c.name;
        ASSERT_TRUE(waitUntil([&] {
            for (const UserProfile& a : console().admins.value()) {
                if (a.name == QString::fromLatin1(c.name)) {
                    // The negation binds before the comparison. Ana must be active and no longer
                    // manage A (true, true); Ben must be inactive and still be recorded for A
                    // (false, false).
                    return a.active == c.activeAfter && !a.managesRestaurant("A") == c.activeAfter;
                }
            }
            return false;
        })) << c.name;
    }
    // Ben stays listed as inactive without a delete action; the card says "Admins: None".
    const auto cardNames = [] {
        QStringList names;
        for (QWidget* card : current()->findChildren<QWidget*>("adminCard")) {
            // Hidden cards are skipped, so the list holds only what the user can see.
            if (card->isVisible()) {
                names.append(card->findChild<QLabel*>("adminName")->text());
            }
        }
        return names;
    };
    ASSERT_TRUE(waitUntil([&] { return cardNames() == QStringList{"Ben"}; }));
    EXPECT_EQ(deleteButtonOf("Ben"), nullptr);
    // Ben is still recorded for A, so "None" shows that the summary leaves out inactive admins.
    EXPECT_EQ(console().adminSummaryForRestaurant("A"), "None");
}

} // namespace
} // namespace velmora
