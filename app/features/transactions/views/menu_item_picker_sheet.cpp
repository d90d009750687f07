/*
 * Lets the user pick one item from the cached menu in a bottom sheet and returns it from a
 * coroutine. show() opens the sheet with a spinner and starts loadMenu() as a detached task, which
 * swaps the spinner for an error text, an empty notice or the category sections. A click goes
 * through selectItem() to the close callback, which stores the choice in an optional shared with
 * show() and removes the route. Removing the route ends the wait in show(), which then reads that
 * optional.
 */
#include "app/features/transactions/views/menu_item_picker_sheet.h"

#include "app/core/services/menu_cache_service.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/detached_task.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor kGrey(0x9E, 0x9E, 0x9E);
const QColor kRed(0xD3, 0x2F, 0x2F);

} // namespace

// Only sets up the frame and the spinner; loading is started separately by show() once the sheet
// is in place.
MenuItemPickerSheet::MenuItemPickerSheet(std::function<void(std::optional<Choice>)> close,
                                         QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("menuItemPickerSheet"));
    // The bottom sheet around it gives the heading, the close button and the height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    m_bodyHolder = new QVBoxLayout;
    layout->addLayout(m_bodyHolder, 1);
    auto* spinner = new ui::Spinner(this);
    spinner->setObjectName(QStringLiteral("menuLoading"));
    showBody(spinner);
}

// When the sheet is closed in another way the shared optional is never filled, so the caller gets
// nothing.
QCoro::Task<std::optional<MenuItemPickerSheet::Choice>> MenuItemPickerSheet::show() {
    auto chosen = std::make_shared<std::optional<Choice>>();
    std::function<void(ui::BottomSheet*)> fill = [chosen](ui::BottomSheet* bottomSheet) {
        // The id is taken while the sheet is being filled, so the callback later removes this
        // route by id and not whichever is on top then.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* sheet = new MenuItemPickerSheet([route, chosen](std::optional<Choice> choice) {
            *chosen = std::move(choice);
            // Must come after the choice is stored, because removing the route lets show() go on
            // and read it.
            ui::Navigator::root().removeRoute(route);
        });
        bottomSheet->setContent(sheet);
        runDetached(sheet->loadMenu(), QStringLiteral("MenuItemPickerSheet"));
    };
    ui::BottomSheetOptions options;
    options.name = QStringLiteral("menu_item_picker_sheet");
    options.title = QStringLiteral("Add from menu");
    options.maxWidth = 560;
    options.minHeightFraction = 0.75;
    QCoro::Task<QVariant> shown = ui::showBottomSheet(std::move(fill), std::move(options));
    co_await std::move(shown);
    const std::optional<Choice> result = *chosen;
    co_return result;
}

// Replaces the one widget in the holder. The old body is hidden at once so that the layout gives
// it no room, while its deletion waits for the event loop.
void MenuItemPickerSheet::showBody(QWidget* body) {
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    m_bodyHolder->addWidget(body, 1);
}

QCoro::Task<void> MenuItemPickerSheet::loadMenu() {
    // The sheet can be closed and destroyed during the load. No member may be touched after the
    // wait until this pointer has been checked.
    QPointer<MenuItemPickerSheet> self(this);
    QList<MenuCacheItem> items;
    QString failure;
    try {
        if (auto* cache = ui::Registry::isRegistered<MenuCacheService>()
                              ? ui::Registry::tryFind<MenuCacheService>()
                              : nullptr) {
            items = co_await cache->loadFromCacheOnly();
        } else {
            // Without a registered service a local one does the load; it lives in the coroutine
            // frame, so it stays valid across the wait.
            MenuCacheService own;
            items = co_await own.loadFromCacheOnly();
        }
    } catch (...) {
        // Only the text is kept here, since building the error label needs the sheet, which is
        // checked first below.
        failure = currentErrorMessage();
    }
    if (!self) {
        co_return;
    }
    if (!failure.isEmpty()) {
        auto* error = AppStyle::label(failure, MyFont::regular(14, kRed), this);
        error->setObjectName(QStringLiteral("menuError"));
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        showBody(error);
        co_return;
    }
    // The sections are tested for emptiness, not the items, so items that yield no section also
    // lead to the notice.
    const QList<MenuPickerSection> sections = menuPickerSections(items);
    if (sections.isEmpty()) {
        auto* empty = AppStyle::label(
            QStringLiteral("Saved menu not found.\nOpen the Dashboard once to load the menu."),
            MyFont::regular(14, AppColors::muted), this);
        empty->setObjectName(QStringLiteral("menuEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        showBody(empty);
        co_return;
    }
    QScrollArea* scroll = makePageScrollArea(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("menuSections"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // Check mark, arrow and visibility of a section all start from this flag, so they agree; it is
    // cleared after the first section.
    bool first = true;
    for (const MenuPickerSection& section : sections) {
        auto* header = new QToolButton(content);
        header->setObjectName(QStringLiteral("sectionHeader"));
        header->setText(section.category);
        header->setCheckable(true);
        header->setChecked(first);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: %1; "
                           "border-radius: 8px; padding: 8px; text-align: left; "
                           "%2 }")
                .arg(AppColors::chip.name(), MyFont::semiBold(AppColors::navy, 14).styleSheet()));
        header->setIcon(
            AppStyle::icon(first ? AppIcon::expandLess : AppIcon::expandMore, AppColors::navy, 18));
        v->addWidget(header);
        auto* entries = new QWidget(content);
        auto* e = new QVBoxLayout(entries);
        e->setContentsMargins(8, 0, 0, 4);
        e->setSpacing(2);
        for (const MenuPickerEntry& entry : section.entries) {
            auto* button = new QPushButton(entries);
            button->setObjectName(QStringLiteral("menuEntry"));
            // The button has no text of its own, as the name sits in a child label, so the
            // property makes the item identifiable.
            button->setProperty("itemName", entry.name);
            // A disabled button emits no click; selectItem() checks the stock again for direct
            // calls.
            button->setEnabled(entry.inStock);
            button->setCursor(entry.inStock ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
            button->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; "
                                                 "background: transparent; padding: 6px; } "
                                                 "QPushButton:hover { background: #FFF1E8; }"));
            auto* row = new QHBoxLayout(button);
            row->setContentsMargins(6, 4, 6, 4);
            auto* names = new QVBoxLayout;
            names->setSpacing(0);
            QLabel* name = AppStyle::label(
                entry.name, MyFont::regular(14, entry.inStock ? AppColors::bodyText : kGrey),
                button);
            if (!entry.inStock) {
                QFont struck = name->font();
                struck.setStrikeOut(true);
                name->setFont(struck);
            }
            names->addWidget(name);
            if (!entry.inStock) {
                names->addWidget(AppStyle::label(QStringLiteral("Out of stock"),
                                                 MyFont::regular(11, kRed), button));
            }
            row->addLayout(names, 1);
            row->addWidget(AppStyle::label(
                QStringLiteral("\u20B9") + QString::number(transactionAsInt(entry.price)),
                MyFont::semiBold(entry.inStock ? AppColors::navy : kGrey, 14), button));
            // A push button does not size itself by a layout placed in it, so the height is set by
            // hand: 36 for one text row, 48 when "Out of stock" adds a second.
            button->setMinimumHeight(entry.inStock ? 36 : 48);
            // The handler keeps its own copy, because the sections are gone once this coroutine
            // ends.
            const MenuPickerEntry chosen = entry;
            connect(button, &QPushButton::clicked, this, [this, chosen] { selectItem(chosen); });
            e->addWidget(button);
        }
        // Set directly, since the toggled signal is connected only afterwards and does not fire
        // for the initial state.
        entries->setVisible(first);
        // A header drives its own entries and no others, so several sections can be open together.
        connect(header, &QToolButton::toggled, entries, [entries, header](bool open) {
            entries->setVisible(open);
            header->setIcon(AppStyle::icon(open ? AppIcon::expandLess : AppIcon::expandMore,
                                           AppColors::navy, 18));
        });
        v->addWidget(entries);
        first = false;
    }
    // Takes up the spare height, so that collapsed sections stay at the top.
    v->addStretch(1);
    scroll->setWidget(content);
    showBody(scroll);
}

void MenuItemPickerSheet::selectItem(const MenuPickerEntry& entry) {
    if (!entry.inStock) {
        return;
    }
    // The price is passed on as the menu holds it, not as the integer shown on the row.
    m_close(Choice{docstore::Value(entry.name), entry.price});
}

} // namespace velmora
