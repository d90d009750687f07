// The activity log page over an embedded store seeded with a day of deletions, and the page
// showing its load failure.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/widgets/date_time_picker.h"
#include "app/features/activity_log/views/activity_log_page.h"
#include "platform/common/clock.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;

namespace {

// One deleted item as an entry stores it: name, quantity and unit price, with no line total.
docstore::Map line(const char* name, int qty, int price) {
    return docstore::Map{{"name", name}, {"qty", qty}, {"price", price}};
}

// Writes six deletion entries dated today. It runs after openAdminSession, which installs the
// database that the writes go to, and before the page is pushed, so that the page's first load has
// something to find.
void seedEntries(ScreenshotContext& ctx) {
    // The day comes from the application's Clock and each seed supplies its own time, so the
    // entries spread from 13:20 to 21:42 whatever the hour at which the picture is made.
    const QDate today = velmora::Clock::instance().now().date();
    struct Seed {
        QTime at;
        const char* action;
        const char* user;
        const char* table;
        const char* details;
        const char* source;
        docstore::Array items;
    };
    // A long order of nine lines, all priced 90, gives one entry far more items than the others,
    // which have three at most.
    docstore::Array bigOrder;
    for (const auto& [name, qty] :
         std::initializer_list<std::pair<const char*, int>>{{"Paneer Tikka", 2},
                                                            {"Butter Naan", 4},
                                                            {"Dal Makhani", 1},
                                                            {"Jeera Rice", 2},
                                                            {"Masala Papad", 3},
                                                            {"Sweet Lassi", 2},
                                                            {"Gulab Jamun", 4},
                                                            {"Mineral Water", 2},
                                                            {"Raita", 1}}) {
        bigOrder.append(line(name, qty, 90));
    }
    // The seeds vary what an entry can hold: a table or a take-away, one item or several, and a
    // deleted table with an empty item list.
    const Seed seeds[] = {
        {QTime(21, 42),
         "Delete Items",
         "Ravi Kumar",
         "Table 3",
         "Paneer Tikka",
         "order_items",
         {line("Paneer Tikka", 1, 260)}},
        {QTime(20, 15), "Delete Menu Items", "Asha Menon", "Table 7", "Table items cleared",
         "menu_page", bigOrder},
        {QTime(19, 58),
         "Delete Items",
         "Ravi Kumar",
         "Take Away 12",
         "3 items deleted",
         "order_items",
         {line("Veg Biryani", 1, 220), line("Raita", 1, 60), line("Coke", 2, 40)}},
        {QTime(18, 30),
         "Delete Menu Items",
         "Asha Menon",
         "Take Away 9",
         "Take away order deleted",
         "menu_page",
         {line("Masala Dosa", 2, 120)}},
        {QTime(16, 5),
         "Delete Table",
         "Asha Menon",
         "Table 12",
         "Table deleted",
         "add_table_page",
         {}},
        {QTime(13, 20),
         "Delete Items",
         "Meera",
         "Table 1",
         "Filter Coffee",
         "order_items",
         {line("Filter Coffee", 2, 45)}},
    };
    auto logs = velmora::FirestorePaths::scoped("activity_logs");
    for (const Seed& seed : seeds) {
        // itemCount is the number of lines, not the sum of quantities: the "Take Away 12" entry
        // has three lines and a count of 3, although its Coke line alone has quantity 2. The
        // deleted table gets 0. The count is derived from the array, so the two stay equal when a
        // seed changes.
        docstore::Map data{
            {"action", seed.action},
            {"userName", seed.user},
            {"tableName", seed.table},
            {"details", seed.details},
            {"source", seed.source},
            {"items", seed.items},
            {"itemCount", static_cast<qint64>(seed.items.size())},
            {"createdAt", docstore::Timestamp::fromDateTime(QDateTime(today, seed.at))}};
        ctx.run(logs.add(data));
    }
}

} // namespace

// The order matters: the session brings the store, the seed fills it, and then the page is pushed
// and loads from it. The host is returned rather than the page, so the picture covers whatever the
// navigator shows.
VELMORA_SCREENSHOT("activity_log", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    velmora::screenshots::openAdminSession(ctx, "r1");
    seedEntries(ctx);
    auto& host = ctx.navigatorHost();
    host.navigator().push(velmora::ActivityLogPage::route());
    return &host;
});

// The same data and steps as the wide picture at 420 by 860, so differences between the two come
// from the layout.
VELMORA_SCREENSHOT("activity_log_narrow", 420, 860, [](ScreenshotContext& ctx) -> QWidget* {
    velmora::screenshots::openAdminSession(ctx, "r1");
    seedEntries(ctx);
    auto& host = ctx.navigatorHost();
    host.navigator().push(velmora::ActivityLogPage::route());
    return &host;
});

// Nothing is seeded, since seedEntries writes through the same scoped paths that this id is meant
// to break. The session's profile still belongs to "r1"; the selected restaurant alone is changed.
VELMORA_SCREENSHOT("activity_log_load_failure", 800, 600, [](ScreenshotContext& ctx) -> QWidget* {
    // A restaurant id that cannot form a path makes the first load fail.
    velmora::screenshots::openAdminSession(ctx, "broken/id");
    auto& host = ctx.navigatorHost();
    host.navigator().push(velmora::ActivityLogPage::route());
    return &host;
});

// A width of 600, between the narrow and the wide picture, over the same entries.
VELMORA_SCREENSHOT("activity_log_600", 600, 768, [](ScreenshotContext& ctx) -> QWidget* {
    velmora::screenshots::openAdminSession(ctx, "r1");
    seedEntries(ctx);
    auto& host = ctx.navigatorHost();
    host.navigator().push(velmora::ActivityLogPage::route());
    return &host;
});

// The application's date picker and time picker over the activity log, as "From" opens them.
VELMORA_SCREENSHOT("date_picker", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    // The log is left unseeded because the dialog is the subject and the page serves as its
    // background.
    velmora::screenshots::openAdminSession(ctx, "r1");
    auto& host = ctx.navigatorHost();
    host.navigator().push(velmora::ActivityLogPage::route());
    // One date feeds two arguments of the picker, today itself and the day three days earlier: on
    // 10 March they are 10 March and 7 March.
    const QDate today = QDate::currentDate();
    // Started without waiting: the dialog stays open for the picture.
    auto dialog = velmora::pickDay(today.addDays(-3), QDate(2023, 1, 1), today);
    // Nothing awaits the result, so the day picked is of no use here; the macro keeps the compiler
    // from warning about the variable.
    Q_UNUSED(dialog);
    return &host;
});

VELMORA_SCREENSHOT("time_picker", 600, 768, [](ScreenshotContext& ctx) -> QWidget* {
    velmora::screenshots::openAdminSession(ctx, "r1");
    auto& host = ctx.navigatorHost();
    // The page goes onto the navigator first, so that the time picker opens above it.
    host.navigator().push(velmora::ActivityLogPage::route());
    // Started without waiting: the dialog stays open for the picture.
    auto dialog = velmora::pickTime(QTime(21, 30));
    Q_UNUSED(dialog);
    return &host;
});
