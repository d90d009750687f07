/*
 * Drives the staff list and the account form through real clicks and checks what the user sees and
 * what the store holds. The fixture signs in an admin and adds one staff member, whose id names
 * the card the tests look for. Store updates, dialogs and messages arrive through the event loop,
 * so steps that depend on them wait for a condition. The confirm helper answers the open dialog,
 * which lets the suspended action go on.
 */
#include "app/features/settings/views/staff_list_view.h"

#include "app/core/testing/core_test_environment.h"
#include "app/features/settings/bindings/settings_binding.h"
#include "app/features/settings/views/create_staff_view.h"
#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::waitUntil;

// The admin's staff list over a real embedded store and real accounts.
class StaffListViewTest : public ::testing::Test {
protected:
    StaffListViewTest() {
        env.addRestaurant("r1", "Spice Route");
        // The returned id goes into the profile below, which ties the signed-in account and the
        // session's profile to one user. Both users carry the restaurant id "r1".
        const QString admin =
            env.addUser("asha@example.com", "Admin", {{"name", "Asha"}, {"restaurantId", "r1"}});
        env.signIn("asha@example.com");
        UserProfile profile;
        profile.uid = admin;
        profile.role = QStringLiteral("Admin");
        profile.restaurantId = QStringLiteral("r1");
        env.session().profile.set(profile);
        ravi = env.addUser("ravi@example.com", "Staff", {{"name", "Ravi"}, {"restaurantId", "r1"}});
        // Registers what the views look up, so it has to run before a route is pushed:
        // StaffListView finds its controller in its constructor.
        SettingsBinding::dependencies();
        host.resize(900, 700);
        host.show();
    }
    // Messages are reached through static calls and are not owned by the fixture, so they are
    // cancelled here to keep one test's text out of the next.
    ~StaffListViewTest() override { ui::MessageBar::cancelAll(); }

    QWidget* card(StaffListView& view) {
        return view.findChild<QWidget*>(QStringLiteral("staffCard_") + ravi);
    }
    // Answers the confirmation dialog that is open, after checking its text.
    static void confirm(const QString& message) {
        // The dialog opens from a coroutine, hence the wait. A failed ASSERT returns from this
        // helper only, not from the test that called it.
        ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        QWidget* dialog = ui::Navigator::root().currentWidget();
        EXPECT_EQ(dialog->findChild<QLabel*>("dialogMessage")->text(), message);
        dialog->findChild<QAbstractButton*>("confirmButton")->click();
    }

    testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
    QString ravi;
};

TEST_F(StaffListViewTest, TheCardsButtonsResetAndRemoveAfterAskingFirst) {
    ui::Navigator::root().push(StaffListView::route());
    auto* view = qobject_cast<StaffListView*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(view);
    // The page opens before the first list is delivered, so the card is awaited.
    ASSERT_TRUE(waitUntil([&] { return card(*view) != nullptr; }));

    card(*view)->findChild<QToolButton*>("resetButton")->click();
    confirm("Send a password reset link to ravi@example.com?\n\nRavi will receive an email and "
            "can set a new password.");
    ASSERT_TRUE(waitUntil([] {
        return ui::MessageBar::currentMessage() == "Password reset email sent to ravi@example.com.";
    }));

    // The card is looked up afresh for each click, because a list update replaces the card
    // widgets.
    card(*view)->findChild<QToolButton*>("deleteButton")->click();
    confirm("Remove Ravi from your team?\n\nThey will lose access to the app immediately. Their "
            "login email is not deleted from Firebase, but they cannot sign in.");
    ASSERT_TRUE(
        waitUntil([] { return ui::MessageBar::currentMessage() == "Ravi has been removed."; }));
    // The card leaves through the live list; the empty list explains what to do.
    ASSERT_TRUE(waitUntil([&] { return card(*view) == nullptr || !card(*view)->isVisible(); }));
    EXPECT_EQ(view->findChild<QLabel*>("emptyTitle")->text(), "No staff yet");
    // Removal is expected to leave the user's document readable with active off.
    EXPECT_FALSE(env.getDoc("users/" + ravi).value("active").toBool());
}

TEST_F(StaffListViewTest, TheFormCreatesAnAccountAndStaysOpenForTheNext) {
    ui::Navigator::root().push(CreateStaffView::route());
    auto* form = ui::Navigator::root().currentWidget();
    auto* password = form->findChild<QLineEdit*>("passwordField");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    form->findChild<QToolButton*>("eyeButton")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);

    form->findChild<QLineEdit*>("nameField")->setText("Meera");
    form->findChild<QLineEdit*>("emailField")->setText("meera@example.com");
    // Five characters, one short of the limit of six, so the form must refuse it.
    password->setText("12345");
    auto* submit = form->findChild<QAbstractButton*>("createStaffButton");
    submit->click();
    ASSERT_TRUE(waitUntil([] {
        return ui::MessageBar::currentMessage() == "Password must be at least 6 characters.";
    }));
    EXPECT_EQ(password->text(), "12345"); // kept after a failure

    // Only the password is replaced: the second attempt relies on the name and address having
    // survived the failure.
    password->setText("meera-pass-1");
    submit->click();
    ASSERT_TRUE(waitUntil(
        [] { return ui::MessageBar::currentMessage() == "Staff account created successfully."; }));
    EXPECT_TRUE(form->findChild<QLineEdit*>("nameField")->text().isEmpty());
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_TRUE(env.auth().findAccount("meera@example.com"));
    // After success the fields are empty but the same form is still on top, ready for another
    // account.
    EXPECT_EQ(ui::Navigator::root().currentWidget(), form);
}

} // namespace
} // namespace velmora
