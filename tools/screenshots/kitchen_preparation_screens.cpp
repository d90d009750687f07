// The kitchen's filter dialog, new-order pop-ups, pending sheet and preparation view, with demo
// orders built in memory.
#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"
#include "app/features/kitchen/models/kitchen_preparation_view_index.h"
#include "app/features/kitchen/widgets/kitchen_category_filter_dialog.h"
#include "app/features/kitchen/widgets/kitchen_cross_table_pending_sheet.h"
#include "app/features/kitchen/widgets/kitchen_new_order_dialog.h"
#include "app/features/kitchen/widgets/kitchen_preparation_orders_list.h"
#include "platform/common/detached_task.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "tools/screenshots/screenshot_registry.h"

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;

namespace {

using namespace velmora;

// Each call reads the clock again, so the demo ages stay the same however late the pictures are
// made. Zero gives the present moment.
QDateTime minutesAgo(int minutes) {
    return QDateTime::currentDateTime().addSecs(-60 * minutes);
}

// Passed as a function to the list and to the pending sheet, so both word an age just as the
// new-order dialog does. It measures against the clock at the time of the call.
QString relativeTime(const QDateTime& moment) {
    return KitchenNewOrderDialog::ageText(moment, QDateTime::currentDateTime());
}

// Builds one order line as the preparation view takes it. The defaults describe the first line of
// an order's first round, not served and without remarks.
KitchenPreparationSourceLine source(const char* doc, const char* table, const char* item, int qty,
                                    int ago, int round = 0, int position = 0, bool served = false,
                                    const char* remarks = nullptr) {
    KitchenPreparationSourceLine line;
    line.itemName = QString::fromUtf8(item);
    line.tableName = QString::fromUtf8(table);
    line.qty = qty;
    line.addedAt = minutesAgo(ago);
    // The document id, round and position identify the line. Two demo lines with the same three
    // values could not be told apart when one is selected.
    line.itemKey = TableItemKey(QString::fromUtf8(doc), round, position);
    line.isServed = served;
    // A null pointer means no remarks, and the line keeps its default value.
    if (remarks != nullptr) {
        line.remarks = QString::fromUtf8(remarks);
    }
    return line;
}

// The same dishes recur across orders so that grouping has work to do. Paneer Tikka appears three
// times, 2 + 1 + 1 = 4 portions, twice for Table 5 in different rounds. Butter Naan has 4 + 2
// waiting and 2 already served for Table 8. One line has remarks.
QList<KitchenPreparationSourceLine> demoLines() {
    return {
        source("t5", "Table 5", "Paneer Tikka", 2, 14),
        source("t5", "Table 5", "Butter Naan", 4, 14, 0, 1),
        source("t2", "Table 2", "Dal Makhani", 1, 11),
        source("t2", "Table 2", "Jeera Rice", 2, 11, 0, 1),
        source("a3", "Take Away 3", "Paneer Tikka", 1, 9, 0, 0, false, "less spicy"),
        source("a3", "Take Away 3", "Veg Biryani", 2, 9, 0, 1),
        source("t5", "Table 5", "Paneer Tikka", 1, 6, 1, 0),
        source("z9", "Zomato 4411", "Butter Naan", 2, 5),
        source("t8", "Table 8", "Dal Makhani", 2, 4),
        source("t8", "Table 8", "Butter Naan", 2, 4, 0, 1, true),
        source("t8", "Table 8", "Gulab Jamun", 3, 3, 0, 2),
        source("a4", "Take Away 4", "Masala Dosa", 1, 2),
    };
}

// A card for an order shown after the grouped dishes. It is made without a parent, since the list
// receives it through setContent.
QWidget* footerCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("demoFooterCard"));
    card->setStyleSheet(QStringLiteral("QFrame#demoFooterCard { background: white; border-radius: "
                                       "12px; } QLabel { color: white; }"));
    auto* layout = new QVBoxLayout(card);
    // No margin at the top or sides, so the coloured header meets the card's edges; its upper
    // corners are rounded by the same 12 pixels as the card.
    layout->setContentsMargins(0, 0, 0, 12);
    auto* header = new QLabel(QStringLiteral("  Zomato 5120"), card);
    header->setFixedHeight(40);
    header->setStyleSheet(QStringLiteral("QLabel { background: #E84C3D; color: white; font: bold "
                                         "15px; border-top-left-radius: 12px; "
                                         "border-top-right-radius: 12px; }"));
    layout->addWidget(header);
    auto* body = new QLabel(QStringLiteral("  Screenshot order · Pending"), card);
    // The card's style makes every label in it white, which would vanish on the white body. The
    // label's own style sheet takes precedence and sets a dark colour.
    body->setStyleSheet(QStringLiteral("QLabel { color: #475569; }"));
    layout->addWidget(body);
    return card;
}

// The preparation view as the kitchen page holds it: the list in a scroll area, the selection
// bar under it.
struct PreparationPage {
    // The widget to show. It owns everything else on the page, the list included.
    QWidget* page;
    // Points into the page and is valid only as long as the page is. It lets a screen reach the
    // groups and the selection before the page is shown.
    KitchenPreparationOrdersList* list;
};

PreparationPage preparationPage(bool grid, int columns, bool blink = false) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // One selection object is shared by the list and the bar, so lines tapped in the list are
    // reflected in the bar. It is created before both and belongs to the page.
    auto* selection = new KitchenPreparationSelection(page);
    auto* scroll = new QScrollArea(page);
    // The rule also names the viewport and the widget inside it, since a colour on the scroll area
    // alone would be covered by them.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                         "{ background: #F5F6FA; }"));
    // Lets the list follow the width of the scroll area; without it the list would keep its own
    // size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent; setWidget below passes it to the scroll area, which then owns it.
    auto* list = new KitchenPreparationOrdersList(relativeTime, selection);
    KitchenPreparationOrdersList::Options options;
    options.useGrid = grid;
    options.columnCount = columns;
    options.voiceAnnouncementEnabled = true;
    // The layout options are in place before the content is set, so the cards are laid out once in
    // the right number of columns.
    list->setOptions(options);
    list->setContent(KitchenPreparationViewIndex::fromLines(demoLines()), {footerCard()});
    if (blink) {
        // The dish is named in lower case here, though the demo lines spell it Dal Makhani.
        list->setBlinkingItems({QStringLiteral("dal makhani")}, QColor(0xCC, 0xFF, 0x90));
    }
    scroll->setWidget(list);
    // The stretch gives the list all the spare height and keeps the bar at the bottom, outside the
    // scrolling part.
    layout->addWidget(scroll, 1);
    layout->addWidget(new KitchenPreparationSelectionBar(selection, page));
    return {page, list};
}

// For screens that need only the finished page and never touch its list.
QWidget* preparation(bool grid, int columns, bool blink = false) {
    return preparationPage(grid, columns, blink).page;
}

// The builder returns the page made earlier, so the route can be built only once. Pop-ups and
// sheets open over the host, which is why the host is returned and not the page.
QWidget* hosted(ScreenshotContext& ctx, QWidget* page) {
    auto& host = ctx.navigatorHost();
    ui::Navigator::root().push({QStringLiteral("kitchen"), [page] { return page; }});
    return &host;
}

// Builds a line from the same kind of map a stored order uses. No remarks is an empty string here,
// not a null pointer as in source, because the first character is read without a null check.
OrderLine orderLine(const char* name, qint64 qty, const char* remarks = "") {
    docstore::Map fields{{QStringLiteral("name"), QString::fromUtf8(name)},
                         {QStringLiteral("qty"), qty}};
    if (*remarks) {
        fields.insert(QStringLiteral("remarks"), QString::fromUtf8(remarks));
    }
    return OrderLine(fields);
}

// Shows an alert over a three-column preparation view. The alert is taken and captured by value,
// because the timer fires after the caller's own copy is gone.
QWidget* popup(ScreenshotContext& ctx, KitchenNewOrderAlert alert) {
    QWidget* host = hosted(ctx, preparation(true, 3));
    QTimer::singleShot(150, host, [alert] {
        runDetached(KitchenNewOrderDialog::show(alert), QStringLiteral("Screenshots"));
    });
    // The dialog opens at 150 ms, which leaves about 550 ms for it to finish appearing.
    ctx.setSettleMs(700);
    return host;
}

} // namespace

VELMORA_SCREENSHOT("kitchen_preparation_list", 460, 900, [](ScreenshotContext& ctx) -> QWidget* {
    return hosted(ctx, preparation(false, 1, true));
});

VELMORA_SCREENSHOT("kitchen_preparation_grid", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    return hosted(ctx, preparation(true, 4, true));
});

VELMORA_SCREENSHOT("kitchen_preparation_selecting", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       // Uses the full pair, not just the page, because the list is needed to make
                       // the selection.
                       const PreparationPage prep = preparationPage(true, 4);
                       for (const auto& group : prep.list->groups()) {
                           if (group.displayName == QLatin1String("Paneer Tikka")) {
                               // Tapping the first and the last line reaches two different lines
                               // only if the group has at least two. The demo orders contain three
                               // lines of Paneer Tikka, so a partly selected dish can be shown.
                               prep.list->selection().onLineTap(group.lines.first());
                               prep.list->selection().onLineTap(group.lines.last());
                           }
                       }
                       return hosted(ctx, prep.page);
                   });

VELMORA_SCREENSHOT("kitchen_new_order_popup_table", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       KitchenNewOrderAlert alert;
                       alert.orderName = QStringLiteral("Table 12");
                       // Zero minutes ago, so the pop-up shows how a brand-new round's age is
                       // worded.
                       alert.roundTime = minutesAgo(0);
                       alert.lines = {orderLine("Paneer Tikka", 2, "less spicy"),
                                      orderLine("Butter Naan", 4), orderLine("Dal Makhani", 1),
                                      orderLine("Sweet Lassi", 2)};
                       return popup(ctx, alert);
                   });

VELMORA_SCREENSHOT("kitchen_new_order_popup_take_away", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       // The extreme case: a name far longer than a table's and twelve lines of
                       // two portions each, to show how the dialog copes with a long title and a
                       // long list.
                       KitchenNewOrderAlert alert;
                       alert.orderName = QStringLiteral("Take Away 7 — Birthday party pick-up "
                                                        "for the Sharma family at the counter");
                       alert.roundTime = minutesAgo(12);
                       QList<OrderLine> lines;
                       for (const char* name :
                            {"Veg Biryani", "Chicken Biryani", "Raita", "Gulab Jamun",
                             "Masala Dosa", "Idli Sambar", "Paneer Butter Masala", "Jeera Rice",
                             "Tandoori Roti", "Butter Naan", "Mango Lassi", "Papad"}) {
                           lines.append(orderLine(name, 2));
                       }
                       alert.lines = lines;
                       return popup(ctx, alert);
                   });

VELMORA_SCREENSHOT("kitchen_new_order_popup_zomato", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       // An order that comes with a picture instead of lines, so the line list
                       // stays empty. The picture's address is on the local machine, so the screen
                       // does not depend on any outside server.
                       KitchenNewOrderAlert alert;
                       alert.orderName = QStringLiteral("Zomato 5120");
                       alert.isZomato = true;
                       alert.roundTime = minutesAgo(2);
                       alert.screenshotUrl = QStringLiteral("https://127.0.0.1:9/screenshot.png");
                       return popup(ctx, alert);
                   });

VELMORA_SCREENSHOT("kitchen_pending_sheet", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    QWidget* host = hosted(ctx, preparation(true, 4));
    QTimer::singleShot(150, host, [] {
        KitchenCrossTablePendingLine half;
        QList<KitchenCrossTablePendingLine> lines;
        // Adds one pending line. The position is the list's size before the line is appended, 0 to
        // 3, so each key is different.
        const auto add = [&lines](const char* doc, const char* table, const char* item, int qty,
                                  int ago, const char* remarks = nullptr) {
            KitchenCrossTablePendingLine line;
            line.tableName = QString::fromUtf8(table);
            line.itemName = QString::fromUtf8(item);
            line.qty = qty;
            line.addedAt = minutesAgo(ago);
            line.itemKey = TableItemKey(QString::fromUtf8(doc), 0, static_cast<int>(lines.size()));
            if (remarks != nullptr) {
                line.remarks = QString::fromUtf8(remarks);
            }
            lines.append(line);
        };
        // Three tables wait for the half portion, 2 + 1 + 3 = 6, and one for the full portion.
        // That gives the sheet two variants of one dish, with and without remarks.
        add("t5", "Table 5", "Paneer Tikka (Half)", 2, 18, "less spicy");
        add("a3", "Take Away 3", "Paneer Tikka (Half)", 1, 9);
        add("t8", "Table 8", "Paneer Tikka (Half)", 3, 4, "no onion");
        add("t2", "Table 2", "Paneer Tikka (Full)", 1, 7);
        const auto index = KitchenCrossTablePendingIndex::fromLines(lines);
        const QString name = QStringLiteral("Paneer Tikka (Half)");
        // The summary is dereferenced without a check. That holds because the name matches three
        // of the lines added above; changing the name or those lines must keep at least one match.
        runDetached(KitchenCrossTablePendingSheet::show(relativeTime,
                                                        index.variantGroupsForItemName(name),
                                                        *index.summaryForItemName(name)),
                    QStringLiteral("Screenshots"));
    });
    ctx.setSettleMs(600);
    return host;
});

VELMORA_SCREENSHOT(
    "kitchen_category_filter_dialog", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
        QWidget* host = hosted(ctx, preparation(true, 4));
        QTimer::singleShot(150, host, [] {
            // The saved filter has Starters complete with two of two dishes, Breads partly chosen
            // with two of three, and the other categories untouched, so the dialog shows each
            // degree of selection.
            KitchenDisplayFilterState state;
            state.showAllCategories = false;
            state.selectedCategories = {QStringLiteral("Breads"), QStringLiteral("Starters")};
            // Entries have the form category|dish and must be spelled exactly as in the menu below
            // to match. Tandoori Roti is the bread left out.
            state.selectedMenuItems = {QStringLiteral("Breads|Butter Naan"),
                                       QStringLiteral("Breads|Garlic Naan"),
                                       QStringLiteral("Starters|Paneer Tikka"),
                                       QStringLiteral("Starters|Hara Bhara Kebab")};
            MenuItemsByCategory menu{
                {QStringLiteral("Starters"),
                 {QStringLiteral("Paneer Tikka"), QStringLiteral("Hara Bhara Kebab")}},
                {QStringLiteral("Breads"),
                 {QStringLiteral("Butter Naan"), QStringLiteral("Garlic Naan"),
                  QStringLiteral("Tandoori Roti")}},
                {QStringLiteral("Main Course"),
                 {QStringLiteral("Dal Makhani"), QStringLiteral("Paneer Butter Masala")}},
                {QStringLiteral("Rice"), {QStringLiteral("Jeera Rice")}},
                {QStringLiteral("Desserts"), {QStringLiteral("Gulab Jamun")}},
            };
            runDetached(KitchenCategoryFilterDialog::open(menu, state, {}),
                        QStringLiteral("Screenshots"));
        });
        ctx.setSettleMs(600);
        return host;
    });

VELMORA_SCREENSHOT("kitchen_category_filter_dialog_empty_menu", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       QWidget* host = hosted(ctx, preparation(true, 4));
                       QTimer::singleShot(150, host, [] {
                           // An empty menu with a default filter state, to show what the dialog
                           // says when there is nothing to choose from.
                           runDetached(KitchenCategoryFilterDialog::open({}, {}, {}),
                                       QStringLiteral("Screenshots"));
                       });
                       ctx.setSettleMs(600);
                       return host;
                   });
