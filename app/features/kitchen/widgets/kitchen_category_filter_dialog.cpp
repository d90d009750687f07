/*
 * Builds the kitchen board's filter controls: a modal dialog for categories and items, a bar of
 * four order types, and a hint banner with one button. In the dialog each control writes to
 * m_model first and then calls changed(), which redraws the boxes from the model and hands the
 * whole state to the callback. The model is therefore the single source of truth, and the category
 * and item rows are thrown away and built again after every change. The bar keeps just an index
 * and reports taps that move it; the banner only passes its button's click on.
 */
#include "app/features/kitchen/widgets/kitchen_category_filter_dialog.h"

#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kDialogWidth = 420;
const QColor kBarBackground{0x1E, 0x2A, 0x38};
const QColor kBarMuted{0x9A, 0xA5, 0xB1};
const QColor kBannerFill{0xFF, 0xF8, 0xE1};
const QColor kBannerText{0x6D, 0x4C, 0x41};

// The line is a filled frame one pixel high, so its colour comes from the style sheet and not from
// a frame shape.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: none; }").arg(AppColors::divider.name()));
    return line;
}

// Returns complete rules, because rebuildRows() appends a further QCheckBox rule with the row's
// padding to this string.
QString checkStyle() {
    return QStringLiteral("QCheckBox { spacing: 10px; color: %1; }"
                          "QCheckBox:disabled { color: %2; }")
        .arg(AppColors::bodyText.name(), AppColors::hint.name());
}

// A state other than the two named ones ends up as an empty box.
Qt::CheckState checkStateOf(KitchenCategoryRowState state) {
    switch (state) {
    case KitchenCategoryRowState::ticked:
        return Qt::Checked;
    case KitchenCategoryRowState::partlyTicked:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

// One choice of the order-type bar: a radio mark drawn beside its label.
class OrderTypeChoice : public QWidget {
public:
    OrderTypeChoice(const QString& label, QWidget* parent)
        : QWidget(parent)
        , m_label(label) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(40);
        setAttribute(Qt::WA_Hover, true);
    }
    // A plain callback, as the class has no Q_OBJECT and so cannot declare a signal of its own. It
    // may be empty; the release handler tests it before the call.
    std::function<void()> onTap;
    // Writing this field does not repaint the widget; whoever sets it must call update()
    // afterwards, as restyle() does.
    bool selected = false;

    QSize sizeHint() const override { return {90, 40}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = selected ? QColor(Qt::white) : kBarMuted;
        const ui::TextStyle style =
            selected ? MyFont::bold(colour, 13) : MyFont::regular(13, colour);
        const QFontMetrics metrics(style.font());
        const int textWidth = metrics.horizontalAdvance(m_label);
        const int markSize = 16;
        const int total = markSize + 8 + textWidth;
        // Mark, gap and label are centred as one group. In a width of 100 with a label 30 wide the
        // total is 16 + 8 + 30 = 54, so the mark starts at 23 and the label at 47. A label too
        // wide for the widget starts the group at 4 and is cut off on the right.
        const int x = std::max(4, (width() - total) / 2);
        const QRectF mark(x, (height() - markSize) / 2.0, markSize, markSize);
        painter.setPen(QPen(selected ? AppColors::accent : kBarMuted, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and lies centred on the outline, so an inset of 1 keeps the whole ring
        // inside the 16 pixel square.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::accent);
            // The inset of 4.5 on both sides leaves a dot 16 - 9 = 7 pixels across, clear of the
            // ring.
            painter.drawEllipse(mark.adjusted(4.5, 4.5, -4.5, -4.5));
        }
        painter.setFont(style.font());
        painter.setPen(colour);
        painter.drawText(QRect(x + markSize + 8, 0, width() - x - markSize - 8, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that slides off the choice before the release does not count as a tap.
        if (rect().contains(event->position().toPoint()) && onTap) {
            onTap();
        }
    }

private:
    QString m_label;
};

} // namespace

QCoro::Task<void> KitchenCategoryFilterDialog::open(MenuItemsByCategory menu,
                                                    KitchenDisplayFilterState state,
                                                    OnChange onChange) {
    ui::Navigator& navigator = ui::Navigator::root();
    // The height is read once, when the dialog opens, with 768 standing in when there is no host.
    // The body gets 60 % of it, so 768 gives 460 after the cast drops the fraction.
    const int screenHeight = navigator.host() != nullptr ? navigator.host()->height() : 768;
    // The lambda is not mutable, so its captures are copied into the dialog, not moved out;
    // running it again would start from the same menu and state.
    std::function<QWidget*()> build = [menu = std::move(menu), state = std::move(state),
                                       onChange = std::move(onChange), screenHeight]() -> QWidget* {
        // Read while the dialog is being built, which relies on its own route being the current
        // one at that moment. Closing then removes exactly this route, whatever is current by
        // then.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* dialog = new KitchenCategoryFilterDialog(menu, state, onChange,
                                                       static_cast<int>(screenHeight * 0.6));
        QObject::connect(dialog, &KitchenCategoryFilterDialog::closeRequested, dialog,
                         [route] { ui::Navigator::root().removeRoute(route); });
        return ui::makeDialogCard(dialog, kDialogWidth);
    };
    ui::DialogOptions options;
    options.name = QLatin1String(kRouteName);
    auto shown = ui::showDialog(std::move(build), options);
    // The coroutine stays suspended here for as long as the dialog is shown, so a caller that
    // awaits open() continues after it has closed.
    co_await std::move(shown);
}

KitchenCategoryFilterDialog::KitchenCategoryFilterDialog(MenuItemsByCategory menu,
                                                         KitchenDisplayFilterState state,
                                                         OnChange onChange, int bodyHeight,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(menu), std::move(state))
    , m_onChange(std::move(onChange)) {
    setObjectName(QStringLiteral("kitchenCategoryFilterDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(AppStyle::label(QStringLiteral("Filter by Category"),
                                      MyFont::bold(AppColors::ink, 18), this));

    m_zomato = new QCheckBox(QStringLiteral("Show Zomato Orders"), this);
    m_zomato->setObjectName(QStringLiteral("showZomatoOrders"));
    m_zomato->setStyleSheet(checkStyle());
    m_zomato->setFont(MyFont::semiBold(AppColors::bodyText, 14).font());
    // Set before the signal is connected, so that showing the stored value is not reported as a
    // change.
    m_zomato->setChecked(m_model.state().showZomatoOrdersInAll);
    connect(m_zomato, &QCheckBox::toggled, this, [this](bool on) {
        m_model.setShowZomatoOrdersInAll(on);
        changed(KitchenFilterChange::zomatoInAll);
    });
    layout->addWidget(m_zomato);
    auto* zomatoHint = AppStyle::label(QStringLiteral("Applies to the All tab only"),
                                       MyFont::regular(12, AppColors::muted), this);
    zomatoHint->setContentsMargins(30, 0, 0, 0);
    layout->addWidget(zomatoHint);
    layout->addWidget(divider(this));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // Shared by both layouts below. The buttons line up in the order of the calls, and the row
    // itself joins the dialog last so that it sits at the bottom.
    const auto addAction = [&](const QString& text, const char* name) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(AppStyle::textButton(AppColors::accent));
        actions->addWidget(button);
        return button;
    };

    // With no categories the constructor ends early and m_allCategories, m_rows and m_rowsLayout
    // stay null. Code that touches them must check first, as changed() does for the switch above,
    // which works in this layout too.
    if (m_model.menu().isEmpty()) {
        auto* empty = AppStyle::label(
            QStringLiteral("No menu categories in cache. Open Menu and tap Refresh to load the "
                           "menu."),
            MyFont::regular(14, AppColors::bodyText), this);
        empty->setObjectName(QStringLiteral("noMenuCategories"));
        empty->setWordWrap(true);
        layout->addWidget(empty);
        QPushButton* close = addAction(QStringLiteral("Close"), "closeButton");
        connect(close, &QPushButton::clicked, this, [this] { emit closeRequested(); });
        layout->addLayout(actions);
        return;
    }

    m_allCategories = new QCheckBox(QStringLiteral("All Categories"), this);
    m_allCategories->setObjectName(QStringLiteral("allCategories"));
    m_allCategories->setStyleSheet(checkStyle());
    m_allCategories->setFont(MyFont::semiBold(AppColors::bodyText, 14).font());
    m_allCategories->setChecked(m_model.state().showAllCategories);
    // Listens to clicked, which a setChecked() call does not emit, so only a user's tap gets here.
    connect(m_allCategories, &QCheckBox::clicked, this, [this](bool on) {
        m_model.setAllCategories(on);
        changed(KitchenFilterChange::categories);
    });
    layout->addWidget(m_allCategories);
    layout->addWidget(divider(this));

    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("categoryRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 8, 0);
    m_rowsLayout->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    // The scroll area takes ownership of m_rows, which was made without a parent. Its layout is
    // already in place, as QScrollArea expects when it is given a widget.
    scroll->setWidget(m_rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                         "QScrollArea > QWidget > QWidget { background: white; }") +
                          AppStyle::scrollBars());
    layout->addWidget(scroll, 1);
    // The height is fixed for the dialog as a whole, so the title, switches and buttons come out
    // of it and the list gets the rest. A body height of 180 is raised to 200. The layout for an
    // empty menu returns earlier and keeps its natural height.
    setFixedHeight(std::max(bodyHeight, 200));

    QPushButton* clear = addAction(QStringLiteral("Clear"), "clearButton");
    connect(clear, &QPushButton::clicked, this, [this] {
        // The box for delivery orders needs no update here: clearing leaves that setting alone,
        // and changed() refreshes only "All Categories" and the rows.
        m_model.clear();
        changed(KitchenFilterChange::categories);
    });
    QPushButton* done = addAction(QStringLiteral("Done"), "doneButton");
    connect(done, &QPushButton::clicked, this, [this] { emit closeRequested(); });
    layout->addLayout(actions);
    // Called directly and not through changed(), so opening the dialog does not run the callback.
    rebuildRows();
}

// Expects the model to be updated already. The boxes are brought into line first, then the
// callback gets the full state along with the kind of change.
void KitchenCategoryFilterDialog::changed(KitchenFilterChange change) {
    if (m_allCategories != nullptr) {
        // setChecked() emits toggled; the blocker holds that back, so bringing the box into line
        // cannot pass for a change made by the user.
        const QSignalBlocker blocker(m_allCategories);
        m_allCategories->setChecked(m_model.state().showAllCategories);
        rebuildRows();
    }
    // The callback is optional; without one the dialog still works on its own model.
    if (m_onChange) {
        m_onChange(m_model.state(), change);
    }
}

// Empties the list and fills it again from the model. It runs inside the click handler of a row it
// removes, so nothing here may delete a widget at once.
void KitchenCategoryFilterDialog::rebuildRows() {
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The row that was tapped is still in its click handler: it leaves the dialog now
            // and is destroyed later.
            widget->hide();
            // Without its parent the old row leaves the child list right away, so a findChildren()
            // on the dialog meets only the new rows.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. Deleting it frees the item and not
        // the widget; the stretch at the end has no widget and needs only this.
        delete item;
    }
    const bool enabled = !m_model.state().showAllCategories;
    bool first = true;
    for (const auto& [category, items] : m_model.menu()) {
        if (!first) {
            m_rowsLayout->addWidget(divider(m_rows));
        }
        first = false;
        auto* row = new QCheckBox(category, m_rows);
        row->setObjectName(QStringLiteral("categoryRow"));
        row->setProperty("category", category);
        row->setTristate(true);
        // The tick shown comes from the model. A click moves a tri-state box on by Qt's own cycle,
        // from partly checked to checked, while the model clears a partly ticked category; the
        // rebuild replaces the box and with it that wrong state. For this reason the handler below
        // takes no state from the signal.
        row->setCheckState(checkStateOf(m_model.rowState(category)));
        row->setEnabled(enabled);
        row->setStyleSheet(checkStyle() + QStringLiteral("QCheckBox { padding: 8px 0; }"));
        row->setFont(MyFont::semiBold(AppColors::bodyText, 14).font());
        // The lambda owns a copy of the name, since the loop's reference does not outlast this
        // method's loop.
        connect(row, &QCheckBox::clicked, this, [this, category = category] {
            m_model.tapCategory(category);
            changed(KitchenFilterChange::categories);
        });
        m_rowsLayout->addWidget(row);
        if (!m_model.showsItems(category)) {
            continue;
        }
        for (const QString& item : items) {
            auto* itemRow = new QCheckBox(item, m_rows);
            itemRow->setObjectName(QStringLiteral("itemRow"));
            // The text alone does not say which category an item row belongs to, so the row
            // carries it as a property.
            itemRow->setProperty("category", category);
            itemRow->setChecked(m_model.isItemSelected(category, item));
            itemRow->setStyleSheet(checkStyle() +
                                   QStringLiteral("QCheckBox { padding: 5px 0 5px 30px; }"));
            itemRow->setFont(MyFont::regular(13, AppColors::bodyText).font());
            // Item rows have two states, so the value from the click can go to the model as it is.
            connect(itemRow, &QCheckBox::clicked, this, [this, category = category, item](bool on) {
                m_model.setItemSelected(category, item, on);
                changed(KitchenFilterChange::categories);
            });
            m_rowsLayout->addWidget(itemRow);
        }
    }
    // Takes up the spare height so that a short list stays at the top and its rows are not spread
    // apart.
    m_rowsLayout->addStretch(1);
}

KitchenOrderTypeBar::KitchenOrderTypeBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("kitchenOrderTypeBar"));
    // A QWidget subclass needs this attribute to draw the background given in its style sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#kitchenOrderTypeBar { background: %1; }")
                      .arg(kBarBackground.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    // The position in this list is the index that indexChosen() carries: 0 is "All" and 3 is
    // "Zomato". Reordering the labels changes what listeners receive.
    const QStringList labels{QStringLiteral("All"), QStringLiteral("Table"),
                             QStringLiteral("TakeAway"), QStringLiteral("Zomato")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* choice = new OrderTypeChoice(labels[i], this);
        choice->setObjectName(QStringLiteral("orderType_") + labels[i]);
        choice->onTap = [this, i] {
            if (i == m_index) {
                return;
            }
            // The index moves before the signal goes out, so a listener that asks currentIndex()
            // gets the new choice.
            setCurrentIndex(i);
            emit indexChosen(i);
        };
        m_choices.append(choice);
        row->addWidget(choice, 1);
    }
    restyle();
}

// Moves the mark without emitting indexChosen(), so outside code can set the bar without
// triggering its own handler. An index outside the list leaves no choice marked.
void KitchenOrderTypeBar::setCurrentIndex(int index) {
    m_index = index;
    restyle();
}

void KitchenOrderTypeBar::restyle() {
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        // The cast holds because the constructor alone fills m_choices, and only with
        // OrderTypeChoice objects. The list has the base type since the class is local to this
        // source file.
        static_cast<OrderTypeChoice*>(m_choices[i])->selected = (i == m_index);
        m_choices[i]->update();
    }
}

KitchenFilterHintBanner::KitchenFilterHintBanner(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("kitchenFilterHintBanner"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#kitchenFilterHintBanner { background: %1; "
                                 "border-bottom: 1px solid %2; }")
                      .arg(kBannerFill.name(), AppColors::warningEdge.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 8, 6);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppStyle::iconPixmap(AppIcon::info, kBannerText, 18));
    row->addWidget(icon);
    row->addWidget(AppStyle::label(QStringLiteral("Some orders may be hidden by kitchen filters."),
                                   MyFont::semiBold(kBannerText, 13), this),
                   1);
    auto* showAll = new QPushButton(QStringLiteral("Show all"), this);
    showAll->setObjectName(QStringLiteral("showAllButton"));
    showAll->setCursor(Qt::PointingHandCursor);
    showAll->setStyleSheet(AppStyle::textButton(AppColors::accent));
    // The click is passed on as a signal; the banner neither changes the filter nor hides itself.
    connect(showAll, &QPushButton::clicked, this, &KitchenFilterHintBanner::showAllClicked);
    row->addWidget(showAll);
}

} // namespace velmora
