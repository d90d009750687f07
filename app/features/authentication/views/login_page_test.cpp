#include "app/features/authentication/views/login_page.h"

#include "app/application/my_app.h"
#include "app/core/services/device_session_settings.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/authentication/bindings/auth_binding.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using testing::spinFor;
using testing::waitUntil;

// What the display shows of the window: on an X server the picture is read back from the
// server, so a part that never painted shows as it is there.
QImage shownPicture(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage();
}

bool isNavy(QRgb pixel) {
    return qBlue(pixel) > qRed(pixel) + 20 && qRed(pixel) < 90 && qGreen(pixel) < 110;
}

// The form panel shows when its area holds text clearly darker than the page background
// (#F5F6FA), also while it fades in.
bool showsForm(const QImage& picture, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            dark += qGray(picture.pixel(x, y)) < 215 ? 1 : 0;
        }
    }
    return dark > 50;
}

// Runs offscreen in the unit tests and again on a real X server (scripts/test.d/x11-screens),
// where a panel that only paints offscreen is caught.
class LoginPageOnADisplayTest : public ::testing::Test {
protected:
    testing::CoreTestEnvironment env{/*runCoreBinding=*/false};
    void TearDown() override { ui::Navigator::root().clear(); }
};

TEST_F(LoginPageOnADisplayTest, BrandPanelAndFormPaintOnTheFirstShow) {
    // As the host starts the application: the native window exists before it is shown at its
    // full size.
    MyApp app;
    app.winId();
    app.resize(1366, 768);
    app.show();
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().currentRouteName() == "login"; }));
    ASSERT_TRUE(waitUntil([&] { return app.windowHandle() && app.windowHandle()->isExposed(); }));
    spinFor(20); // the first frames of the entry animation

    const QImage early = shownPicture(app);
    ASSERT_FALSE(early.isNull());
    const QRect form(int(1366 * 5 / 11.0) + 40, 150, 1366 - int(1366 * 5 / 11.0) - 80, 450);
    EXPECT_TRUE(showsForm(early, form)) << "the form is visible from its first frames";

    spinFor(900);
    const QImage settled = shownPicture(app);
    // The brand panel (left 5/11) shows its navy gradient at its edges.
    for (const QPoint& point : {QPoint(20, 20), QPoint(20, 740), QPoint(560, 400)}) {
        EXPECT_TRUE(isNavy(settled.pixel(point)))
            << "brand panel at " << point.x() << "," << point.y() << " is #" << std::hex
            << settled.pixel(point);
    }
    EXPECT_TRUE(showsForm(settled, form));

    // Crossing 700 px and back keeps both panels painted.
    app.resize(600, 768);
    spinFor(300);
    const QImage narrow = shownPicture(app);
    EXPECT_TRUE(isNavy(narrow.pixel(20, 20))) << "the top banner";
    app.resize(1366, 768);
    spinFor(300);
    EXPECT_TRUE(isNavy(shownPicture(app).pixel(20, 740)));
}

TEST(LoginPageSessionNotice, TheReasonForASignOutStaysUntilTheUserActs) {
    testing::CoreTestEnvironment env{/*runCoreBinding=*/false};
    AuthBinding::dependencies();
    const auto noticeOf = [](LoginPage& page) {
        return page.findChild<QLabel*>(QStringLiteral("sessionNotice"));
    };
    {
        LoginPage plain;
        plain.resize(1100, 700);
        plain.show();
        ASSERT_NE(noticeOf(plain), nullptr);
        EXPECT_TRUE(noticeOf(plain)->isHidden()) << "no reason, no notice";
    }

    struct Act {
        const char* name;
        std::function<void(LoginPage&)> act;
    };
    const Act acts[] = {
        {"typing the e-mail",
         [](LoginPage& p) { QTest::keyClicks(p.findChild<QLineEdit*>("emailField"), "a"); }},
        {"typing the password",
         [](LoginPage& p) { QTest::keyClicks(p.findChild<QLineEdit*>("passwordField"), "x"); }},
        {"signing in", [](LoginPage& p) { p.findChild<QPushButton*>("signInButton")->click(); }},
    };
    bool first = true;
    for (const Act& a : acts) {
        DeviceSessionSettings::setPendingLoginMessage();
        LoginPage page;
        page.resize(1100, 700);
        page.show();
        QLabel* notice = noticeOf(page);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text(), DeviceSessionSettings::kPendingLoginMessage) << a.name;
        spinFor(first ? 6000 : 50); // longer than a message bar stays
        first = false;
        EXPECT_TRUE(notice->isVisible()) << a.name << ": still shown while nobody acts";
        a.act(page);
        EXPECT_FALSE(notice->isVisible()) << a.name;
        spinFor(50);
    }
}

} // namespace
} // namespace velmora
