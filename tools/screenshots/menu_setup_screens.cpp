// The menu catalogue's setup screens over an embedded store seeded with a preset menu: the
// category screen, the menu item list and the item editor in each of its three price forms.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/features/menu_setup/models/preset_menu.h"
#include "app/features/menu_setup/services/menu_seeder.h"
#include "app/features/menu_setup/views/add_category_page.h"
#include "app/features/menu_setup/views/add_menu_item_page.h"
#include "app/features/menu_setup/views/menu_seeder_page.h"
#include "app/features/menu_setup/widgets/add_menu_item_sheet.h"
#include "platform/common/detached_task.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;

namespace {

// At 1200 ms the picture is taken 400 ms after an 800 ms animation has ended, whereas the
// context's default of 300 ms would catch the page in mid-movement.
constexpr int kSettleMs = 1200; // the pages' entrance animation takes 800 ms

// An admin's session of restaurant "r1" over an embedded store holding the Tavorine preset.
void openSeededRestaurant(ScreenshotContext& ctx) {
    // The session comes first because the seeding call below names neither a store nor a
    // restaurant.
    velmora::screenshots::openAdminSession(ctx, QStringLiteral("r1"));
    // The preset pointer is dereferenced at once, so the id must name an existing preset. ctx.run
    // blocks until the menu is written, which lets editArguments query it straight afterwards.
    ctx.run(velmora::MenuSeeder::run(*velmora::presetMenuById("tavorine"), {}));
    ctx.setSettleMs(kSettleMs);
}

// The first item of the named category with the given price form, as the item list hands it to
// the editor.
velmora::AddMenuItemSheet::Arguments editArguments(ScreenshotContext& ctx, const QString& category,
                                                   const QString& item) {
    // Stays default-constructed when no category or item matches, so a misspelt name opens the
    // editor with the same kind of empty arguments as the add screens.
    velmora::AddMenuItemSheet::Arguments arguments;
    const auto db = docstore::Firestore::instance();
    const auto menus = ctx.run(db.collection("restaurants/r1/menus").get());
    // The match is by category name and item name alone. The scan does not stop at a hit, so if
    // two entries share both names the later one overwrites the earlier.
    for (const auto& doc : menus.docs()) {
        if (doc.get("name").toString() != category) {
            continue;
        }
        // Items live in a subcollection of their category document, so each matching category
        // needs a second query, again run to completion.
        const auto items = ctx.run(doc.reference().collection("items").get());
        for (const auto& entry : items.docs()) {
            if (entry.get("name").toString() == item) {
                arguments.categoryId = doc.id();
                arguments.categoryName = category;
                arguments.itemId = entry.id();
                arguments.initialData = entry.data();
            }
        }
    }
    return arguments;
}

// Builds the stack from the bottom up: an empty home route, the item list, then the editor sheet.
// The host is returned rather than the sheet, so the picture shows the sheet over the list.
QWidget* editorOver(ScreenshotContext& ctx, velmora::AddMenuItemSheet::Arguments arguments) {
    auto& host = ctx.navigatorHost();
    host.navigator().push({"home", [] { return new QWidget; }});
    host.navigator().push({"menu_items", [] { return new velmora::AddMenuItemPage; }});
    // Started without waiting: the sheet stays open for the picture.
    velmora::runDetached(
        [](velmora::AddMenuItemSheet::Arguments args) -> QCoro::Task<void> {
            // The arguments arrive as a by-value parameter and not as a capture. A coroutine keeps
            // its parameters in its own frame, while the captures of this temporary lambda would
            // be gone once the statement ends and the sheet is still open.
            co_await velmora::AddMenuItemSheet::show(std::move(args));
        }(std::move(arguments)),
        QStringLiteral("Screenshots"));
    return &host;
}

} // namespace

// The macro only stores this factory in a static registration object; nothing is seeded until the
// tool calls it with a context.
VELMORA_SCREENSHOT("menu_categories", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    auto& host = ctx.navigatorHost();
    // An empty widget serves as the bottom route, so the page in the picture is not the first one
    // on the stack.
    host.navigator().push({"home", [] { return new QWidget; }});
    host.navigator().push({"menu_categories", [] { return new velmora::AddCategoryPage; }});
    return &host;
});

// The same stack as the wide screen. The host takes its size from the context before the page is
// built, so the page is laid out for 420 pixels.
VELMORA_SCREENSHOT("menu_categories_narrow", 420, 860, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    auto& host = ctx.navigatorHost();
    host.navigator().push({"home", [] { return new QWidget; }});
    host.navigator().push({"menu_categories", [] { return new velmora::AddCategoryPage; }});
    return &host;
});

VELMORA_SCREENSHOT("menu_items", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    auto& host = ctx.navigatorHost();
    host.navigator().push({"home", [] { return new QWidget; }});
    host.navigator().push({"menu_items", [] { return new velmora::AddMenuItemPage; }});
    return &host;
});

// The price form shown follows from the stored item that is picked, so this name has to stay in
// step with the preset.
VELMORA_SCREENSHOT("menu_item_editor_single", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    return editorOver(ctx, editArguments(ctx, "Continental", "Grilled Chicken"));
});

VELMORA_SCREENSHOT("menu_item_editor_half_full", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    return editorOver(ctx, editArguments(ctx, "Biryani", "Hyderabadi Chicken Biryani"));
});

VELMORA_SCREENSHOT("menu_item_editor_variants", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    return editorOver(ctx, editArguments(ctx, "Momos", "Veg Momos"));
});

// Empty arguments carry no item id and no initial data, which is what separates adding from
// editing.
VELMORA_SCREENSHOT("menu_item_editor_add", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    return editorOver(ctx, {});
});

VELMORA_SCREENSHOT("menu_item_editor_variants_600", 600, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       openSeededRestaurant(ctx);
                       return editorOver(ctx, editArguments(ctx, "Momos", "Veg Momos"));
                   });

VELMORA_SCREENSHOT("menu_item_editor_add_420", 420, 700, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    return editorOver(ctx, {});
});

VELMORA_SCREENSHOT("menu_items_600", 600, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openSeededRestaurant(ctx);
    auto& host = ctx.navigatorHost();
    host.navigator().push({"home", [] { return new QWidget; }});
    host.navigator().push({"menu_items", [] { return new velmora::AddMenuItemPage; }});
    return &host;
});

// Opens the session without seeding, because here the page itself does the seeding.
VELMORA_SCREENSHOT("menu_seeder_done", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    velmora::screenshots::openAdminSession(ctx, QStringLiteral("r1"));
    ctx.setSettleMs(kSettleMs);
    auto& host = ctx.navigatorHost();
    host.navigator().push({"home", [] { return new QWidget; }});
    velmora::MenuSeederPage* page = nullptr;
    // The builder captures a local by reference and fills it in, so it has to run inside push: the
    // pointer is used right after and the local ends with this factory.
    host.navigator().push({"menu_seeder", [&page] {
                               return page = new velmora::MenuSeederPage("brisoletFernhill");
                           }});
    // Waits for the page's own seeding, so the picture shows the state after it and not its
    // progress.
    ctx.run(page->seedMenu());
    return &host;
});
