// A gallery of order-line rows in both looks (waiting, served, remarks, portions, the kitchen's
// pending badge, selection), with the selection bar under the selecting card.

#include "tools/screenshots/screenshot_registry.h"

#include "app/features/orders/controllers/table_item_selection_controller.h"
#include "app/features/orders/widgets/order_item_row.h"
#include "app/features/orders/widgets/table_item_selection_action_bar.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

using velmora::OrderItemRow;
using velmora::OrderItemRowStyle;
using velmora::TableItemKey;
using velmora::TableItemSelectionAction;
using velmora::TableItemSelectionActionBar;
using velmora::TableItemSelectionController;
using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;

namespace {

// Builds cards of order lines from plain data and shows them in a row, or singly, around one
// selection controller per page. An entry first makes the selection on the controller and then
// builds the cards, because each row's options copy the selection state at that moment. A line is
// known by its card's docId, a 0 and its position in the list, so the keys selected up front have
// to agree with the order of the lines in the card specs.
docstore::Map line(const char* name, docstore::Value qty, bool served = false,
                   const char* remarks = "") {
    // The item id is derived from the name: "Raita" becomes "id-Raita". The quantity is passed on
    // as given, so whole numbers and decimals such as 2.0 both reach the row.
    docstore::Map m{{"name", name}, {"qty", qty}, {"itemId", QString("id-") + name}};
    // The flag is written just when true, so a waiting line has no isServed field at all. Remarks
    // are left out in the same way when empty.
    if (served) {
        m.insert("isServed", true);
    }
    if (*remarks) {
        m.insert("remarks", remarks);
    }
    return m;
}

// What one card shows. `docId` also links the card to the controller: a selection under another
// docId does not mark its lines.
struct CardSpec {
    QString docId;
    QString title;
    QList<docstore::Map> lines;
    OrderItemRowStyle style;
    TableItemSelectionAction action;
    bool allowServedSelection = false;
    QList<int> pendingCounts; // kitchen badge per line (0: none)
};

QWidget* card(const CardSpec& spec, TableItemSelectionController* controller, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName("card");
    // The selector names this frame, so the white background and round corners don't spread to
    // frames inside the rows.
    frame->setStyleSheet("QFrame#card { background: white; border-radius: 12px; }");
    frame->setFixedWidth(330);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(2);
    auto* title = new QLabel(spec.title, frame);
    velmora::MyFont::bold(velmora::AppColors::navy, 15).applyTo(title);
    layout->addWidget(title);
    for (int i = 0; i < spec.lines.size(); ++i) {
        OrderItemRow::Options options;
        // The same 0 and i go into the key below. If the two drift apart, the wrong row is drawn
        // as selected.
        options.item = velmora::OrderLine(spec.lines[i], 0, i);
        options.docId = spec.docId;
        options.selectionController = controller;
        options.selectionActive = controller->isSelectionModeFor(spec.docId);
        options.lineSelected = controller->isSelected(TableItemKey(spec.docId, 0, i));
        options.rowStyle = spec.style;
        options.allowServedSelection = spec.allowServedSelection;
        // The list may be shorter than the lines, or empty, and lines beyond its end get no badge.
        // With {3, 1, 0} the first two rows get one and the third does not.
        if (i < spec.pendingCounts.size() && spec.pendingCounts[i] > 0) {
            options.crossTablePendingCount = spec.pendingCounts[i];
            // A tap on the badge does nothing in the gallery.
            options.onCrossTablePendingTap = [] {};
        }
        layout->addWidget(new OrderItemRow(options, frame));
    }
    // Each card gets a bar bound to its own docId, whether or not anything in it is selected.
    layout->addWidget(
        new TableItemSelectionActionBar(spec.docId, controller, spec.action, true, frame));
    layout->addStretch(1);
    return frame;
}

} // namespace

VELMORA_SCREENSHOT("tables_order_item_rows", 1100, 520, [](ScreenshotContext&) -> QWidget* {
    auto* page = new QWidget;
    page->setObjectName("page");
    page->setStyleSheet("QWidget#page { background: #F5F6FA; }");
    // The controller lives as long as the page.
    auto* controller = new TableItemSelectionController;
    // The cards hold a plain pointer to the controller, which has no parent, so this connection is
    // what frees it.
    QObject::connect(page, &QObject::destroyed, [controller] { delete controller; });

    // The dashboard card selects two of its waiting lines.
    controller->startSelection(
        TableItemKey("t1", 0, 0, "Paneer Tikka (Half)", "id-Paneer Tikka (Half)"));
    // Position 2 is Dal Makhani. Position 1 is skipped because Butter Naan is already served and
    // this card leaves served selection off.
    controller->toggle(TableItemKey("t1", 0, 2));

    // "Halfway Brownie" and "Full Thali" contain the portion words without brackets, beside names
    // such as "Paneer Tikka (Half)" that end in a real portion.
    const QList<CardSpec> cards = {
        {"t1",
         "Table 4 · selecting",
         {line("Paneer Tikka (Half)", 2), line("Butter Naan", 4, true),
          line("Dal Makhani (Full)", 1, false, "less spicy"), line("Masala Chaas", 2.0)},
         OrderItemRowStyle::dashboard,
         TableItemSelectionAction::serve},
        {"t2",
         "Take Away 7",
         {line("Veg Biryani", 1, false, "no onion"), line("Raita", 1, true),
          line("Halfway Brownie", 3)},
         OrderItemRowStyle::dashboard,
         TableItemSelectionAction::serve},
        {"t3",
         "Kitchen · Table 2",
         {line("Full Thali", 2), line("Jeera Rice", 1, false, "extra ghee"),
          line("Gulab Jamun", 2, true)},
         OrderItemRowStyle::kitchen,
         TableItemSelectionAction::serve,
         false,
         {3, 1, 0}},
    };
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    for (const CardSpec& spec : cards) {
        // Top alignment lets each card keep its own height, so cards with fewer lines are not
        // stretched to the tallest.
        layout->addWidget(card(spec, controller, page), 0, Qt::AlignTop);
    }
    layout->addStretch(1);
    return page;
});

VELMORA_SCREENSHOT("tables_selection_bar_pending", 420, 300, [](ScreenshotContext&) -> QWidget* {
    auto* page = new QWidget;
    page->setObjectName("page");
    page->setStyleSheet("QWidget#page { background: #F5F6FA; }");
    auto* controller = new TableItemSelectionController;
    QObject::connect(page, &QObject::destroyed, [controller] { delete controller; });
    // Selects the first two of three lines, leaving Idli as the unselected row to compare with.
    controller->startSelection(TableItemKey("s1", 0, 0));
    controller->toggle(TableItemKey("s1", 0, 1));
    // Every line is served, so selecting them needs the last field, allowServedSelection, set to
    // true. The pending counts are left out and stay empty, which means no badges.
    const CardSpec served{
        "s1",
        "Served · Table 9",
        {line("Masala Dosa", 2, true), line("Filter Coffee", 2, true), line("Idli", 4, true)},
        OrderItemRowStyle::kitchen,
        TableItemSelectionAction::markPending,
        true};
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(card(served, controller, page));
    layout->addStretch(1);
    return page;
});
