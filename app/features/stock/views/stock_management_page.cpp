/*
 * Shows the menu's stock as expandable category cards and lets staff mark the ticked items in or
 * out of stock. The controller holds the selection and the updating flag and supplies the live
 * list; the page keeps the last list and the set of expanded categories. A change to any of these
 * ends in rebuild(), which makes the cards afresh, so the widgets hold no state of their own. The
 * two bottom buttons start detached coroutines that may outlive the page, so a lifetime watch is
 * tested after each wait before the page's result is shown.
 */
#include "app/features/stock/views/stock_management_page.h"

#include "app/core/services/menu_sync_auto_stock_restock_service.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/settings/widgets/live_list_body.h"
#include "app/features/stock/controllers/stock_controller.h"
#include "app/features/stock/views/stock_out_mode_sheet.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "StockManagementPage";

// Makes a pill in one colour at three strengths: full for the text, faint for the fill and
// stronger for the border. The object name is part of the style selector, so it has to be set on
// the label and usable as a selector name.
QLabel* badge(const QString& text, const QColor& color, const QString& objectName,
              QWidget* parent) {
    auto* label = AppStyle::label(text, MyFont::bold(color, 11), parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        label->styleSheet() +
        QStringLiteral("QLabel#%1 { background: %2; border: 1px solid %3; "
                       "border-radius: 10px; padding: 2px 10px; }")
            .arg(objectName, AppStyle::rgba(color, 26), AppStyle::rgba(color, 110)));
    return label;
}

// A category card's header: reports taps.
class CategoryHeader : public QFrame {
public:
    using QFrame::QFrame;
    // May be left empty; a tap then does nothing.
    std::function<void()> onTap;

protected:
    // Acts on release, and only if the pointer is still inside, so dragging off the header cancels
    // the tap. Keep the call to onTap last: it leads to rebuild(), which clears the cards, this
    // header among them, so no member should be touched afterwards.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap) {
            onTap();
        }
    }
};

QString checkBoxStyle() {
    return QStringLiteral("QCheckBox::indicator { width: 20px; height: 20px; }");
}

} // namespace

// Builds the fixed frame first, then subscribes, then opens the live watch. The listeners call
// rebuild(), which uses the buttons, the select bar and the body, so all of these must exist
// before the first subscription. The controller is looked up without a check and must be
// registered before the page is created.
StockManagementPage::StockManagementPage(DayPicker dayPicker, TimeOfDayPicker timePicker,
                                         QWidget* parent)
    : QWidget(parent)
    , m_controller(ui::Registry::find<StockController>())
    , m_dayPicker(std::move(dayPicker))
    , m_timePicker(std::move(timePicker)) {
    setObjectName(QStringLiteral("stockManagementPage"));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#stockManagementPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const PageAppBar bar = makePageAppBar(QStringLiteral("Stock Management"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    layout->addWidget(bar.bar);

    // Select-all bar.
    m_selectBar = new QFrame(this);
    m_selectBar->setObjectName(QStringLiteral("selectAllBar"));
    m_selectBar->setAttribute(Qt::WA_StyledBackground, true);
    m_selectBar->setStyleSheet(QStringLiteral("QFrame#selectAllBar { background: white; "
                                              "border-bottom: 1px solid %1; }")
                                   .arg(AppColors::divider.name()));
    auto* selectLayout = new QHBoxLayout(m_selectBar);
    selectLayout->setContentsMargins(16, 8, 16, 8);
    m_selectAll = new QCheckBox(QStringLiteral("Select all"), m_selectBar);
    m_selectAll->setObjectName(QStringLiteral("selectAllBox"));
    m_selectAll->setStyleSheet(checkBoxStyle() +
                               MyFont::semiBold(AppColors::navy, 14).styleSheet());
    // Listens to clicked, not toggled: updateSelectAll() sets the box from code, and clicked stays
    // silent then, so the update cannot call back into the selection. Without a list there is
    // nothing to select and the click is ignored.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_entries) {
            m_controller.toggleSelectAll(*m_entries, checked);
        }
    });
    selectLayout->addWidget(m_selectAll);
    selectLayout->addStretch();
    m_selectedCount =
        AppStyle::label(QString(), MyFont::semiBold(AppColors::accent, 13), m_selectBar);
    m_selectedCount->setObjectName(QStringLiteral("selectedCount"));
    selectLayout->addWidget(m_selectedCount);
    // Stays hidden until a list with at least one entry arrives; rebuild() shows it.
    m_selectBar->hide();
    layout->addWidget(m_selectBar);

    m_body = new LiveListBody(10, this);
    m_body->setObjectName(QStringLiteral("stockList"));
    layout->addWidget(m_body, 1);

    // Bottom bar.
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("stockBottomBar"));
    bottom->setAttribute(Qt::WA_StyledBackground, true);
    bottom->setStyleSheet(QStringLiteral("QFrame#stockBottomBar { background: white; border-top: "
                                         "1px solid %1; }")
                              .arg(AppColors::divider.name()));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 10, 16, 10);
    bottomLayout->setSpacing(12);
    const QColor green(0x2E, 0x7D, 0x32);
    m_stockIn = new QPushButton(AppStyle::icon(AppIcon::check, green, 18),
                                QStringLiteral("Stock In"), bottom);
    m_stockIn->setObjectName(QStringLiteral("stockInButton"));
    m_stockIn->setMinimumHeight(46);
    m_stockIn->setCursor(Qt::PointingHandCursor);
    m_stockIn->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1.5px solid %1; "
                       "border-radius: 10px; %2 } QPushButton:disabled { color: %3; border-color: "
                       "%3; }")
            .arg(green.name(), MyFont::semiBold(green, 15).styleSheet(),
                 AppColors::divider.name()));
    connect(m_stockIn, &QPushButton::clicked, this, [this] { applyStockIn(); });
    bottomLayout->addWidget(m_stockIn, 1);
    m_stockOut = new QPushButton(QStringLiteral("\u2212  Stock Out"), bottom);
    m_stockOut->setObjectName(QStringLiteral("stockOutButton"));
    m_stockOut->setMinimumHeight(46);
    m_stockOut->setCursor(Qt::PointingHandCursor);
    m_stockOut->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 10px; %2 } QPushButton:disabled { background: %3; }")
            .arg(AppColors::error.name(), MyFont::semiBold(Qt::white, 15).styleSheet(),
                 AppStyle::rgba(AppColors::error, 110)));
    connect(m_stockOut, &QPushButton::clicked, this, [this] { applyStockOut(); });
    bottomLayout->addWidget(m_stockOut, 1);
    layout->addWidget(bottom);

    // Both listeners redraw everything: the selection changes the ticks and the count, the flag
    // changes what is enabled.
    m_subscriptions += m_controller.selectedKeys.listen([this](const QStringList&) { rebuild(); });
    m_subscriptions += m_controller.isUpdating.listen([this](bool) { rebuild(); });

    // Items whose restock time has passed come back in stock; the live list shows it.
    if (auto* restock = ui::Registry::tryFind<AutoStockRestockService>()) {
        // The service is passed as an argument, not captured. The lambda object is gone once this
        // statement ends, and a coroutine that resumed later would read its captures from freed
        // memory, while parameters are kept in the coroutine frame.
        runDetached(
            [](AutoStockRestockService& service) -> QCoro::Task<void> {
                auto run = service.processDueAutoRestocks();
                co_await std::move(run);
            }(*restock),
            QString::fromLatin1(kTag), QStringLiteral("Re-stocking due items"));
    }
    // Copied into both callbacks, which test it before touching `this`, in case a delivery comes
    // after the page is gone.
    auto watch = m_lifetime.watch();
    m_watch = m_controller.watchMenuStock(
        [this, watch](const QList<MenuStockEntry>& entries) {
            if (watch) {
                showEntries(entries);
            }
        },
        [this, watch](const QString& message) {
            if (watch) {
                // Dropping the list keeps the error on screen: a later rebuild(), such as one
                // after a selection change, stops early when there is no list. The next delivered
                // list replaces the error.
                m_entries.reset();
                m_selectBar->hide();
                m_body->showError(message);
            }
        });
    // Subscribing does not report current values, so this call sets the buttons to match an update
    // that may already be running.
    rebuild();
}

// Stops the list and the controller's listeners first, so neither can call into a page that is
// being torn down.
StockManagementPage::~StockManagementPage() {
    m_watch.cancel();
    m_subscriptions.clear();
}

ui::RouteSpec StockManagementPage::route() {
    // The factory passes no arguments, so a page opened by route gets the default pickers; other
    // pickers can be handed to the constructor directly.
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new StockManagementPage; }};
}

// Groups appear in the order in which their category is first met, and entries keep their order
// within a group. Entries of categories A, B, A give two groups: A with the first and third entry,
// then B with the second. The group's name is taken from its first entry.
QList<CategoryStockGroup>
StockManagementPage::groupItemsByCategory(const QList<MenuStockEntry>& entries) {
    QList<CategoryStockGroup> groups;
    // Maps a category id to a position in `groups`. Positions stay valid when the list grows,
    // whereas pointers to its elements might not.
    QHash<QString, qsizetype> index;
    for (const MenuStockEntry& entry : entries) {
        auto it = index.constFind(entry.categoryId);
        if (it == index.constEnd()) {
            // The size before the append is the position the new group will get: 0 for the first
            // one. The insert must therefore come first.
            index.insert(entry.categoryId, groups.size());
            groups.append({entry.categoryId, entry.categoryName, {entry}});
        } else {
            groups[*it].entries.append(entry);
        }
    }
    return groups;
}

// The open state is kept by category id, so it survives new lists and redraws even if the
// categories change order. Setting the same state twice changes nothing but still redraws.
void StockManagementPage::setExpanded(const QString& categoryId, bool expanded) {
    if (expanded) {
        m_expanded.insert(categoryId);
    } else {
        m_expanded.remove(categoryId);
    }
    rebuild();
}

void StockManagementPage::showEntries(const QList<MenuStockEntry>& entries) {
    m_entries = entries;
    rebuild();
}

// Redraws the page from the controller's values, the last list and the expanded set. It is called
// for every kind of change, so anything a card has to remember must live in one of those places.
void StockManagementPage::rebuild() {
    const bool updating = m_controller.isUpdating.value();
    // Disabled during an update so that a second batch cannot be started from here while one is
    // running.
    m_stockIn->setEnabled(!updating);
    m_stockOut->setEnabled(!updating);
    // No list means that none has arrived yet or that an error is showing; the body is left as it
    // is. An empty list is a different case and gets its own message below.
    if (!m_entries) {
        return;
    }
    if (m_entries->isEmpty()) {
        m_selectBar->hide();
        m_body->showEmpty(AppIcon::category, QStringLiteral("No menu items yet"),
                          QStringLiteral("Add categories and items under Settings \u2192 Menu "
                                         "first."));
        return;
    }
    m_selectBar->show();
    // Reads the list without checking it, so it has to come after the two early returns.
    updateSelectAll();
    // The old cards go before new ones are added; otherwise each redraw would append a second set.
    m_body->clearCards();
    for (const CategoryStockGroup& group : groupItemsByCategory(*m_entries)) {
        m_body->addCard(categoryCard(group, m_body->cardParent()));
    }
}

// Requires a list to be present. It also corrects the tick that a click has just set: the box
// shows whether everything is selected, not what was last clicked.
void StockManagementPage::updateSelectAll() {
    const bool all = m_controller.isAllSelected(*m_entries);
    m_selectAll->setChecked(all);
    m_selectAll->setEnabled(!m_controller.isUpdating.value());
    m_selectAll->setText(all ? QStringLiteral("Select all (%1)").arg(m_entries->size())
                             : QStringLiteral("Select all"));
    // Counts selected keys, not documents, so a half and full pair merged into one entry adds 1.
    const auto selected = m_controller.selectedKeys.value().size();
    m_selectedCount->setText(selected > 0 ? QStringLiteral("%1 selected").arg(selected)
                                          : QString());
}

// Builds the header and, if the category is open, its item rows. The group belongs to a temporary
// list in rebuild(), so anything needed after this call has to be copied.
QWidget* StockManagementPage::categoryCard(const CategoryStockGroup& group, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("categoryCard_") + group.categoryId);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this card's id, so the border and rounding do not spread to the frames
    // nested inside it.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; "
                                       "border: 1px solid %2; }")
                            .arg(card->objectName(), AppColors::divider.name()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const bool expanded = m_expanded.contains(group.categoryId);
    auto* header = new CategoryHeader(card);
    header->setObjectName(QStringLiteral("categoryHeader"));
    header->setCursor(Qt::PointingHandCursor);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 12, 14, 12);
    headerLayout->setSpacing(12);
    auto* icon = new QLabel(header);
    icon->setPixmap(AppStyle::iconPixmap(AppIcon::restaurantMenu, AppColors::accent, 22));
    headerLayout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = AppStyle::label(group.categoryName, MyFont::semiBold(AppColors::navy, 15), header);
    name->setObjectName(QStringLiteral("categoryName"));
    texts->addWidget(name);
    // Counts entries, not documents. With 5 entries, 2 of them out, the subtitle reads "5 items ·
    // 2 out of stock"; with none out, the second part is left off.
    const auto outOfStock = std::count_if(group.entries.begin(), group.entries.end(),
                                          [](const MenuStockEntry& e) { return !e.inStock; });
    QString subtitle = QStringLiteral("%1 items").arg(group.entries.size());
    if (outOfStock > 0) {
        subtitle += QStringLiteral(" \u00B7 %1 out of stock").arg(outOfStock);
    }
    auto* sub = AppStyle::label(subtitle, MyFont::regular(12, AppColors::muted), header);
    sub->setObjectName(QStringLiteral("categorySubtitle"));
    texts->addWidget(sub);
    headerLayout->addLayout(texts, 1);
    auto* chevron = new QLabel(header);
    chevron->setPixmap(AppStyle::iconPixmap(expanded ? AppIcon::expandLess : AppIcon::expandMore,
                                            AppColors::muted, 22));
    headerLayout->addWidget(chevron);
    // The id and the current state are captured by value. A tap asks for the opposite state, and
    // the redraw then makes a new header that holds the flipped value.
    header->onTap = [this, id = group.categoryId, expanded] { setExpanded(id, !expanded); };
    layout->addWidget(header);

    // A closed category creates no item widgets, which keeps redraws smaller. Ticks in it are not
    // lost, since the selection lives in the controller.
    if (expanded) {
        auto* items = new QWidget(card);
        auto* itemsLayout = new QVBoxLayout(items);
        itemsLayout->setContentsMargins(10, 0, 10, 10);
        itemsLayout->setSpacing(8);
        for (const MenuStockEntry& entry : group.entries) {
            itemsLayout->addWidget(itemCard(entry, items));
        }
        layout->addWidget(items);
    }
    return card;
}

QWidget* StockManagementPage::itemCard(const MenuStockEntry& entry, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("stockItemCard"));
    // All item cards share one object name, so this property is what tells them apart.
    card->setProperty("entryKey", entry.key());
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("QFrame#stockItemCard { background: %1; border-radius: "
                                       "10px; }")
                            .arg(AppColors::background.name()));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(10, 10, 12, 10);
    layout->setSpacing(10);

    auto* box = new QCheckBox(card);
    box->setObjectName(QStringLiteral("itemCheckBox"));
    box->setStyleSheet(checkBoxStyle());
    // The tick is read back from the controller because this box is new on each redraw.
    box->setChecked(m_controller.selectedKeys.value().contains(entry.key()));
    const bool updating = m_controller.isUpdating.value();
    box->setEnabled(!updating);
    if (!updating) {
        // The key is copied because the entry belongs to a list that the next delivery replaces.
        // The toggle comes back through the selection listener as a rebuild(), which replaces this
        // box with a new one.
        connect(box, &QCheckBox::clicked, this, [this, key = entry.key()](bool checked) {
            m_controller.toggleSelection(key, checked);
        });
    }
    // Keeps the box level with the first line when a long name wraps.
    layout->addWidget(box, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = AppStyle::label(entry.displayName, MyFont::semiBold(AppColors::navy, 14), card);
    name->setObjectName(QStringLiteral("itemName"));
    name->setWordWrap(true);
    texts->addWidget(name);
    if (entry.hasVariants) {
        texts->addWidget(AppStyle::label(QStringLiteral("Half / Full"),
                                         MyFont::regular(12, AppColors::muted), card));
    }
    // True only for an entry that is out, in automatic mode and with a restock time, so the time
    // can be read here without a further check. An automatic entry without a time shows neither
    // this line nor the AUTO badge.
    if (entry.isAutoOut()) {
        auto* restock = AppStyle::label(QStringLiteral("Auto restock: ") +
                                            StockOutModeSheet::formatTime(*entry.nextStockTime),
                                        MyFont::regular(12, AppColors::deepOrange), card);
        restock->setObjectName(QStringLiteral("autoRestockLine"));
        texts->addWidget(restock);
    }
    layout->addLayout(texts, 1);

    auto* badges = new QVBoxLayout;
    badges->setSpacing(4);
    if (entry.isAutoOut()) {
        badges->addWidget(
            badge(QStringLiteral("AUTO"), AppColors::deepOrange, QStringLiteral("autoBadge"), card),
            0, Qt::AlignRight);
    }
    const QColor green(0x2E, 0x7D, 0x32);
    // An automatic entry shows two badges, AUTO above Out of Stock, since it is still out until
    // its time comes.
    badges->addWidget(entry.inStock ? badge(QStringLiteral("In Stock"), green,
                                            QStringLiteral("statusBadge"), card)
                                    : badge(QStringLiteral("Out of Stock"), AppColors::error,
                                            QStringLiteral("statusBadge"), card),
                      0, Qt::AlignRight);
    layout->addLayout(badges);
    return card;
}

// Needs no check for an empty selection: the controller answers with a message in that case, and
// it is shown in the same way as a failed write.
void StockManagementPage::applyStockIn() {
    runDetached(
        [](LifetimeGuard::Watch alive, StockController& controller) -> QCoro::Task<void> {
            auto mark = controller.markSelectedInStock();
            const auto failure = co_await std::move(mark);
            // The page may have been closed during the write. The write itself is not undone; only
            // the message is dropped.
            if (alive) {
                ui::MessageBar::showText(
                    failure ? *failure : QStringLiteral("Selected items marked In Stock."));
            }
        }(m_lifetime.watch(), m_controller),
        QString::fromLatin1(kTag), QStringLiteral("Marking in stock"));
}

void StockManagementPage::applyStockOut() {
    // Checked here, before the sheet opens, so the user is not asked for a mode and a time that
    // would then apply to nothing.
    if (m_controller.selectedKeys.value().isEmpty()) {
        ui::MessageBar::showText(QString::fromLatin1(StockController::kSelectAtLeastOne));
        return;
    }
    // The pickers are passed by value, so the coroutine has its own copies while the sheet is
    // open, even if the page goes away. The controller is passed by reference and has to outlive
    // the whole run.
    runDetached(
        [](LifetimeGuard::Watch alive, StockController& controller, DayPicker dayPicker,
           TimeOfDayPicker timePicker) -> QCoro::Task<void> {
            auto sheet = StockOutModeSheet::open(dayPicker, timePicker);
            const auto choice = co_await std::move(sheet);
            // No choice means the sheet was dismissed. If the page closed meanwhile, the choice is
            // dropped too, and nothing is written.
            if (!choice || !alive) {
                co_return;
            }
            std::optional<QString> failure;
            // The controller is given no keys, so it marks what is selected at this point, after
            // the sheet has closed, not what was selected when the button was pressed.
            if (choice->mode == StockOutMode::manual) {
                auto mark = controller.markSelectedOutManual();
                failure = co_await std::move(mark);
            } else {
                // The time is read without a check, so the sheet must supply one with each choice
                // other than manual.
                auto mark = controller.markSelectedOutAuto(*choice->nextStockTime);
                failure = co_await std::move(mark);
            }
            // Tested again because the write was a second wait. By now the stock has been handled
            // and only the message depends on the page.
            if (!alive) {
                co_return;
            }
            if (failure) {
                ui::MessageBar::showText(*failure);
            } else if (choice->mode == StockOutMode::manual) {
                ui::MessageBar::showText(
                    QStringLiteral("Selected items marked Out of Stock (manual)."));
            } else {
                ui::MessageBar::showText(QStringLiteral("Selected items will return in stock at ") +
                                         StockOutModeSheet::formatTime(*choice->nextStockTime) +
                                         QStringLiteral("."));
            }
        }(m_lifetime.watch(), m_controller, m_dayPicker, m_timePicker),
        QString::fromLatin1(kTag), QStringLiteral("Marking out of stock"));
}

} // namespace velmora
