/*
 * Drives the dialog through the real navigator and host as a user would: typing, inserting text,
 * pressing buttons. The coroutine of show() writes its answer into a local variable, and the test
 * spins the event loop until it arrives.
 */
#include "app/core/widgets/whatsapp_share_phone_dialog.h"

#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using velmora::testing::spinFor;
using velmora::testing::waitUntil;

class WhatsAppSharePhoneDialogTest : public ::testing::Test {
protected:
    WhatsAppSharePhoneDialogTest() {
        ui::Navigator::root().clear();
        host.resize(900, 700);
        host.show();
        ui::Navigator::root().push({"page", [] { return new QWidget; }});
    }
    // This body runs before the host member is destroyed, so work queued by the clearing gets its
    // turn while the host is still alive.
    ~WhatsAppSharePhoneDialogTest() override {
        ui::Navigator::root().clear();
        spinFor(5);
    }
    // Waits for the dialog to open before handing out the navigator's current widget.
    QWidget* dialog() {
        EXPECT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        return ui::Navigator::root().currentWidget();
    }
    void press(QWidget* parent, const char* name) {
        auto* button = parent->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        spinFor(5);
    }

    ui::NavigatorHost host;
};

TEST_F(WhatsAppSharePhoneDialogTest, TakesDigitsOnlyAndReturnsTheNormalisedNumber) {
    // The outer optional tells whether show() has finished, the inner one whether it gave a
    // number.
    std::optional<std::optional<QString>> result;
    // The pointer is passed as a parameter because a coroutine keeps its parameters in its frame.
    // A capture would live in the temporary lambda, which is gone once this statement ends.
    [](auto* out) -> QCoro::Task<void> {
        *out = co_await WhatsAppSharePhoneDialog::show();
    }(&result);
    QWidget* d = dialog();
    auto* field = d->findChild<QLineEdit*>("mobileField");
    auto* preview = d->findChild<QLabel*>("mobilePreview");
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(preview->isHidden());
    // insert() brings the text in as one piece, like a paste, so the filter has to drop several
    // characters in one go.
    field->insert("+91 (987) 654-3");
    EXPECT_EQ(field->text(), "919876543");
    EXPECT_EQ(preview->text(), "WhatsApp will open for +919876543");
    press(d, "sendButton"); // nine digits: refused
    EXPECT_FALSE(d->findChild<QLabel*>("mobileError")->isHidden());
    EXPECT_FALSE(result.has_value());
    // Three more digits make twelve: 91 followed by the ten digits 9876543210.
    QTest::keyClicks(field, "210");
    EXPECT_EQ(preview->text(), "WhatsApp will open for +919876543210");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(**result, "919876543210");

    // Outside taps do nothing; Cancel gives nothing.
    result.reset();
    [](auto* out) -> QCoro::Task<void> {
        *out = co_await WhatsAppSharePhoneDialog::show();
    }(&result);
    ui::Navigator::root().dismissDialog(ui::Navigator::root().currentWidget());
    spinFor(5);
    EXPECT_TRUE(ui::Navigator::root().isDialogOpen());
    press(dialog(), "cancelButton");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The outer optional is filled and the inner one is empty: show() finished without a number.
    EXPECT_FALSE(result->has_value());
}

} // namespace
} // namespace velmora
