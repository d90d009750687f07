// The super-admin console over an embedded store: two restaurants (one deactivated) with their
// admins, the restaurant forms, a restaurant's admins and the assign dialog.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/core/bindings/core_binding.h"
#include "app/features/super_admin/bindings/super_admin_binding.h"
#include "app/features/super_admin/views/create_restaurant_admin_view.h"
#include "app/features/super_admin/views/create_restaurant_view.h"
#include "app/features/super_admin/views/edit_restaurant_view.h"
#include "app/features/super_admin/views/restaurant_admins_view.h"
#include "app/features/super_admin/views/super_admin_home_view.h"
#include "app/records/restaurant.h"
#include "platform/auth/local_auth.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;
namespace ui = velmora::ui;

namespace {

// Fills an embedded document store with fixed restaurants, accounts and user records, then opens
// the super-admin pages on it for capture. Nearly every entry goes through openConsole, which
// seeds the store, signs in and leaves the home view as the sole route, and then pushes its own
// page on the host it gets back. Pages that need a restaurant read it back from the store, so the
// seeding has to come first. The empty-list entry skips the seeding and repeats just the set-up
// steps.
docstore::Value at(int daysAgo) {
    // Counts back from a fixed day rather than from today, so the dates shown don't change from
    // run to run: at(3) is 11 March 2026 and at(30) is 12 February 2026.
    return docstore::Value(docstore::Timestamp::fromDateTime(
        QDateTime(QDate(2026, 3, 14).addDays(-daysAgo), QTime(11, 30))));
}

// The super admin signed in, restaurants "Spice Route" (active) and "Harbour Cafe"
// (deactivated), their admins, and the console registered.
ui::NavigatorHost& openConsole(ScreenshotContext& ctx) {
    auto accounts = velmora::screenshots::openStoreWithAccounts(ctx);
    velmora::CoreBinding::dependencies();
    velmora::SuperAdminBinding::dependencies();
    auto db = docstore::Firestore::instance();
    ctx.run(db.doc("restaurants/r1")
                .set({{"name", "Spice Route"},
                      {"status", "active"},
                      {"address", "14 MG Road, Bengaluru 560001"},
                      {"mobile1", "9876543210"},
                      {"mobile2", "9000000001"},
                      {"createdAt", at(30)}}));
    ctx.run(db.doc("restaurants/r2")
                .set({{"name", "Harbour Cafe"},
                      {"status", "deactivated"},
                      {"address", "2 Marine Drive, Kochi"},
                      {"mobile1", "9123456780"},
                      {"createdAt", at(3)}}));
    // `home` is the id of the person's restaurant, or an empty string for none. It must not be
    // null, since its first character is read below.
    struct Person {
        const char* email;
        const char* name;
        const char* role;
        const char* home;
        bool active;
    };
    const Person people[] = {
        {"owner@velmora.example", "Operator", "SuperAdmin", "", true},
        {"asha@spiceroute.example", "Asha Menon", "Admin", "r1", true},
        {"vikram@harbour.example", "Vikram Rao", "Admin", "r2", true},
        {"old@harbour.example", "Nisha Pillai", "Admin", "r2", false},
    };
    // Drops by one per person, so each later row is a day newer: the first is created 20 days back
    // and the fourth 17.
    int age = 20;
    for (const Person& person : people) {
        // The new account's uid becomes the id of the users document, which ties the sign-in to
        // the profile.
        const QString uid = ctx.run(accounts->createAccount(person.email, "secret12"));
        docstore::Map fields{{"name", person.name},
                             {"email", person.email},
                             {"role", person.role},
                             {"active", person.active},
                             {"createdAt", at(age--)}};
        // The super admin has an empty home and so gets neither restaurant field.
        if (*person.home) {
            fields.insert("restaurantId", person.home);
            // The role in this map is always "Admin", whatever the row's own role is, so a row
            // with a home should have that role too.
            fields.insert("restaurantRoles",
                          docstore::Map{{QString::fromLatin1(person.home), "Admin"}});
        }
        ctx.run(db.doc("users/" + uid).set(fields));
    }
    // Must match the email in the first row and the password given to createAccount.
    ctx.run(accounts->signInWithEmailAndPassword("owner@velmora.example", "secret12"));
    // The two entries that click a button after 300 ms count on this being longer than their
    // timer.
    ctx.setSettleMs(800);
    auto& host = ctx.navigatorHost();
    host.navigator().replaceAll({"superAdmin", [] { return new velmora::SuperAdminHomeView; }});
    return host;
}

velmora::Restaurant restaurant(const QString& id) {
    // Blocks in a nested event loop until the read is done. The document must already be stored,
    // so callers run openConsole first.
    const auto snapshot =
        QCoro::waitFor(docstore::Firestore::instance().doc("restaurants/" + id).get());
    return velmora::Restaurant::fromFirestore(snapshot.data(), id);
}

} // namespace

VELMORA_SCREENSHOT("super_admin_restaurants", 1100, 760,
                   [](ScreenshotContext& ctx) -> QWidget* { return &openConsole(ctx); });

VELMORA_SCREENSHOT(
    "super_admin_restaurants_empty", 1100, 500, [](ScreenshotContext& ctx) -> QWidget* {
        // The returned accounts object is not needed: nobody is created or signed in here, and no
        // restaurant is written.
        velmora::screenshots::openStoreWithAccounts(ctx);
        velmora::CoreBinding::dependencies();
        velmora::SuperAdminBinding::dependencies();
        auto& host = ctx.navigatorHost();
        host.navigator().replaceAll({"superAdmin", [] { return new velmora::SuperAdminHomeView; }});
        return &host;
    });

VELMORA_SCREENSHOT("super_admin_create_restaurant", 900, 1180,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       auto& host = openConsole(ctx);
                       host.navigator().push(velmora::CreateRestaurantView::route());
                       return &host;
                   });

VELMORA_SCREENSHOT("super_admin_edit_restaurant", 900, 1180,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       auto& host = openConsole(ctx);
                       host.navigator().push(velmora::EditRestaurantView::route(restaurant("r1")));
                       return &host;
                   });

VELMORA_SCREENSHOT("super_admin_admins", 1000, 760, [](ScreenshotContext& ctx) -> QWidget* {
    auto& host = openConsole(ctx);
    // r2 is the deactivated restaurant and has both an active and an inactive admin, so the list
    // shows the two states together.
    host.navigator().push(velmora::RestaurantAdminsView::route(restaurant("r2")));
    return &host;
});

VELMORA_SCREENSHOT("super_admin_assign_dialog", 1000, 760, [](ScreenshotContext& ctx) -> QWidget* {
    auto& host = openConsole(ctx);
    host.navigator().push(velmora::RestaurantAdminsView::route(restaurant("r1")));
    // The click waits until the pushed page has been built. With the host as context, the timer is
    // dropped if the host goes first.
    QTimer::singleShot(300, &host, [&host] {
        // The button is found by its object name. If that name changes, nothing fails: the picture
        // just comes out without the dialog.
        if (auto* button = host.findChild<QPushButton*>("assignExistingButton")) {
            button->click();
        }
    });
    return &host;
});

VELMORA_SCREENSHOT("super_admin_assign_admin", 900, 900, [](ScreenshotContext& ctx) -> QWidget* {
    auto& host = openConsole(ctx);
    host.navigator().push(velmora::CreateRestaurantAdminView::route(restaurant("r1")));
    // Clicking the radio button, rather than setting the form's state, takes the same path as a
    // user's choice.
    QTimer::singleShot(300, &host, [&host] {
        if (auto* choice = host.findChild<QRadioButton*>("assignExistingAdminChoice")) {
            choice->click();
        }
    });
    return &host;
});
