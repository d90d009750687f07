// The sign-in screen (wide and narrow), the blocked screen and the shell in each tab mode, over
// an embedded store and real accounts in the screen's data folder.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/core/bindings/core_binding.h"
#include "app/features/authentication/bindings/auth_binding.h"
#include "app/features/authentication/views/auth_gate_view.h"
#include "app/features/authentication/views/login_page.h"
#include "app/features/authentication/views/set_new_password_page.h"
#include "app/features/settings/bindings/settings_binding.h"
#include "app/features/shell/bindings/shell_binding.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QDir>
#include <QTimer>

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;
namespace auth = velmora::auth;

namespace {

// The process database and accounts in the screen's folder, and the core's registrations.
std::shared_ptr<auth::LocalAuth> openStore(ScreenshotContext& ctx) {
    // The store is opened before the registrations run, and every screen in this file comes
    // through here first. The accounts are handed back for a screen that has to create a user; the
    // sign-in and new-password screens ignore them.
    auto accounts = velmora::screenshots::openStoreWithAccounts(ctx);
    velmora::CoreBinding::dependencies();
    velmora::AuthBinding::dependencies();
    velmora::ShellBinding::dependencies();
    velmora::SettingsBinding::dependencies();
    return accounts;
}

// A signed-in staff member of "Spice Route" (deactivated or not); returns the user id.
QString signInStaff(ScreenshotContext& ctx, auth::LocalAuth& accounts, bool deactivated) {
    // Takes the process-wide store instead of a parameter, so openStore must have run before this
    // is called.
    auto db = docstore::Firestore::instance();
    ctx.run(db.doc("restaurants/r1")
                .set({{"name", "Spice Route"},
                      {"status", deactivated ? "deactivated" : "active"},
                      {"mobile1", "9876543210"}}));
    // The account has to exist before its profile, because the profile's path is built from the
    // user id returned here. ctx.run waits for the task and yields its result, which keeps these
    // writes in order.
    const QString uid = ctx.run(accounts.createAccount("ravi@spiceroute.example", "secret12"));
    // The profile stays active and points at r1 in both cases. Only the restaurant's status
    // differs, so that alone decides between the blocked screen and the shell.
    ctx.run(db.doc("users/" + uid)
                .set({{"name", "Ravi Kumar"},
                      {"email", "ravi@spiceroute.example"},
                      {"role", "Staff"},
                      {"restaurantId", "r1"},
                      {"active", true}}));
    // Signing in comes last, when the restaurant and the profile are already stored.
    ctx.run(accounts.signInWithEmailAndPassword("ravi@spiceroute.example", "secret12"));
    return uid;
}

// Registered twice, at 1366 and at 420 pixels wide, so both layouts show the same saved email.
QWidget* loginScreen(ScreenshotContext& ctx) {
    openStore(ctx);
    // Both settings are written before the route is installed, so the page finds them when it is
    // built.
    ctx.seedSetting("login_remember_me", true);
    ctx.seedSetting("login_saved_email", "manager@spiceroute.example");
    ctx.setSettleMs(1200); // the entry animation
    auto& host = ctx.navigatorHost();
    host.navigator().replaceAll({"login", [] { return new velmora::LoginPage(); }});
    return &host;
}

// A null tabMode leaves the setting unwritten, as the blocked screen does; the other callers pass
// the mode's name.
QWidget* gateScreen(ScreenshotContext& ctx, bool deactivated, const char* tabMode) {
    auto accounts = openStore(ctx);
    if (tabMode) {
        ctx.seedSetting("app_tab_mode", tabMode);
    }
    const QString uid = signInStaff(ctx, *accounts, deactivated);
    ctx.setSettleMs(800);
    auto& host = ctx.navigatorHost();
    // The builder captures the user id by value, since it may run after this function's locals are
    // gone.
    host.navigator().replaceAll({"gate:" + uid, [uid] { return new velmora::AuthGateView(uid); }});
    return &host;
}

} // namespace

// The page a password-reset link opens, empty and after a refused entry.
QWidget* setNewPasswordScreen(ScreenshotContext& ctx, bool refused) {
    openStore(ctx);
    auto* page =
        new velmora::SetNewPasswordPage(QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz012345"));
    if (refused) {
        // The two entries differ in their last character, so they do not match.
        page->submit(QStringLiteral("secret1"), QStringLiteral("secret2"));
    }
    return page;
}

VELMORA_SCREENSHOT("sign_in_wide", 1366, 768, loginScreen);
VELMORA_SCREENSHOT("set_new_password", 460, 440,
                   [](ScreenshotContext& ctx) { return setNewPasswordScreen(ctx, false); });
// 60 pixels taller than the empty form, for the page after the refusal.
VELMORA_SCREENSHOT("set_new_password_refused", 460, 500,
                   [](ScreenshotContext& ctx) { return setNewPasswordScreen(ctx, true); });
VELMORA_SCREENSHOT("sign_in_narrow", 420, 860, loginScreen);
VELMORA_SCREENSHOT("blocked_access", 1024, 700,
                   [](ScreenshotContext& ctx) { return gateScreen(ctx, true, nullptr); });
VELMORA_SCREENSHOT("shell_dashboard_and_kitchen", 1100, 700, [](ScreenshotContext& ctx) {
    return gateScreen(ctx, false, "dashboardAndKitchen");
});
VELMORA_SCREENSHOT("shell_dashboard_only", 1100, 700,
                   [](ScreenshotContext& ctx) { return gateScreen(ctx, false, "dashboardOnly"); });
// A message over the dashboard: it stands above the bottom navigation, which stays usable.
VELMORA_SCREENSHOT("shell_dashboard_message_bar", 1100, 700, [](ScreenshotContext& ctx) {
    QWidget* host = gateScreen(ctx, false, "dashboardAndKitchen");
    // Set after gateScreen, whose own 800 ms would otherwise stand. The message appears at 700 ms
    // and so has about 500 ms to finish moving in.
    ctx.setSettleMs(1200);
    QTimer::singleShot(700, host, [] {
        velmora::ui::MessageBarOptions options;
        options.message = QStringLiteral("Zomato order served.");
        options.background = QColor(0x2E, 0x7D, 0x32);
        // A minute, far beyond the settle time, so the message cannot expire before the picture is
        // taken.
        options.durationMs = 60'000;
        velmora::ui::MessageBar::show(options);
    });
    return host;
});
// The settings tab: the settings hub (selected once the gate has routed).
VELMORA_SCREENSHOT("shell_settings_tab", 1100, 700, [](ScreenshotContext& ctx) {
    QWidget* host = gateScreen(ctx, false, "dashboardAndKitchen");
    // 500 ms falls inside gateScreen's 800 ms settle time. The host is the timer's context object,
    // so the callback is dropped if the host is destroyed first.
    QTimer::singleShot(500, host, [] {
        // The controller is looked up only if it has been created; otherwise the shell stays on
        // its first tab.
        if (velmora::ui::Registry::isCreated<velmora::ShellController>()) {
            velmora::ui::Registry::find<velmora::ShellController>().changeTab(2);
        }
    });
    return host;
});
VELMORA_SCREENSHOT("shell_kitchen_only", 1100, 700,
                   [](ScreenshotContext& ctx) { return gateScreen(ctx, false, "kitchenOnly"); });
