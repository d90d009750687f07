/*
 * Runs the dashboard screen as a stack of three pages: a spinner, a failure message and the
 * scrolled content. Opening the page starts a load, and the controller's change signal leads to
 * refresh(), which picks the stack page from the controller's state. The figures are not passed
 * along that path: the card builders read them from the controller while the content is being
 * built. The content is never updated in place. A whole new widget tree replaces the old one
 * whenever the ready state is signalled, and when a resize crosses the wide-layout limit while
 * figures are shown.
 */
#include "app/features/admin_dashboard/views/admin_dashboard_page.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/admin_dashboard/widgets/tables_ring.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/pull_to_refresh.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Shared by the LIVE badge, a net of zero or more and the Transactions icon, so a change here
// recolours all three.
const QColor kGreen(0x2E, 0x7D, 0x32);

QLabel* iconLabel(AppIcon icon, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(AppStyle::iconPixmap(icon, color, size));
    return label;
}

// The selector names the one frame because QLabel derives from QFrame: a bare "QFrame" rule would
// also give the labels inside the card its background and border. Without a border colour the
// third placeholder becomes empty and no border rule is written.
QFrame* card(QWidget* parent, const QString& name, const QString& background,
             const QString& border = QString()) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 14px; %3 }")
                             .arg(name, background,
                                  border.isEmpty()
                                      ? QString()
                                      : QStringLiteral("border: 1px solid %1;").arg(border)));
    return frame;
}

} // namespace

AdminDashboardPage::AdminDashboardPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(std::make_unique<AdminDashboardController>()) {
    setObjectName(QStringLiteral("adminDashboardPage"));
    // The order matters. refresh() uses the stack and the error label without null checks, so they
    // must exist before the subscription, and the subscription must exist before reload() so that
    // no state change of the first load is missed.
    buildUi();
    m_subscriptions += m_controller->changed().listen([this] { refresh(); });
    reload();
}

AdminDashboardPage::~AdminDashboardPage() {
    // Ends the listening while the members and child widgets still exist, so a late change signal
    // cannot run refresh() on a page that is being torn down.
    m_subscriptions.clear();
}

// Each call of the factory makes a new page, with its own controller and its own first load. The
// page has no parent yet, so the caller has to take it over.
ui::RouteSpec AdminDashboardPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new AdminDashboardPage; },
                         ui::RouteKind::page, true};
}

// Returns without waiting for the figures. The outcome reaches the page through the controller's
// change signal and refresh(), so callers must not expect new data on the next line.
void AdminDashboardPage::reload() {
    runDetached(m_controller->reload(), QStringLiteral("AdminDashboardPage"),
                QStringLiteral("Loading the dashboard"));
}

// Called once, from the constructor. It makes everything that outlives a load; the scroll area
// stays empty until buildContent() fills it.
void AdminDashboardPage::buildUi() {
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the colour set below would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#adminDashboardPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const PageAppBar bar = makePageAppBar(QStringLiteral("Dashboard"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    // The subtitle under the title.
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    // The position has to be read before the title is taken out. Afterwards indexOf() would give
    // -1, and insertLayout() would put the titles at the end of the bar, behind its other items.
    const int titleIndex = bar.layout->indexOf(bar.title);
    bar.layout->removeWidget(bar.title);
    titles->addStretch();
    titles->addWidget(bar.title);
    auto* subtitle = AppStyle::label(QStringLiteral("Business overview"),
                                     MyFont::regular(12, QColor(0xCF, 0xD8, 0xE3)), bar.bar);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(subtitle);
    titles->addStretch();
    bar.layout->insertLayout(titleIndex, titles, 1);
    QToolButton* refreshButton =
        addPageBarAction(bar, AppIcon::refresh, Qt::white, QStringLiteral("Refresh"),
                         QStringLiteral("refreshButton"));
    connect(refreshButton, &QToolButton::clicked, this, [this] { reload(); });
    layout->addWidget(bar.bar);

    // The pages must be added in the order of kLoadingPage, kFailedPage and kContentPage (0, 1,
    // 2), because refresh() selects them by these indexes.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new QProgressBar(loading);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // An empty range turns the bar into a moving busy indicator, which suits a load that reports
    // no progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 4);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    auto* failed = new QWidget(m_body);
    auto* failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(32, 32, 32, 32);
    failedLayout->addStretch();
    failedLayout->addWidget(iconLabel(AppIcon::cloudOff, AppColors::hint, 56, failed), 0,
                            Qt::AlignHCenter);
    failedLayout->addWidget(AppStyle::label(QStringLiteral("Could not load dashboard"),
                                            MyFont::bold(AppColors::navy, 18), failed),
                            0, Qt::AlignHCenter);
    // Empty for now: refresh() writes the controller's error here just before it shows this page.
    m_errorText = AppStyle::label({}, MyFont::regular(13, AppColors::muted), failed);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(m_errorText);
    auto* retry = new QPushButton(QStringLiteral("Try again"), failed);
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setMinimumHeight(40);
    retry->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch();
    m_body->addWidget(failed);

    m_scroll = makePageScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    // The list can always be pulled, also when it is shorter than the screen.
    new ui::PullToRefresh(m_scroll, [this] { reload(); });
    m_body->addWidget(m_scroll);
    layout->addWidget(m_body, 1);
}

int AdminDashboardPage::contentWidth() const {
    return m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : width();
}

// Rebuilds only when the limit is crossed, not on each step of a resize. The comparison is strict:
// a page 520 wide is narrow, one 521 wide is wide. While loading or failed only the flag changes,
// since buildContent() measures the width again when the figures arrive.
void AdminDashboardPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() > kWideLayoutMinWidth;
    if (wide != m_wide && m_controller->state() == AdminDashboardController::State::ready) {
        buildContent();
    }
    m_wide = wide;
}

// Fills a page before bringing it to the front, so neither an earlier error text nor earlier
// figures appear for a moment.
void AdminDashboardPage::refresh() {
    switch (m_controller->state()) {
    case AdminDashboardController::State::loading:
        m_body->setCurrentIndex(kLoadingPage);
        break;
    case AdminDashboardController::State::failed:
        m_errorText->setText(m_controller->error());
        m_body->setCurrentIndex(kFailedPage);
        break;
    case AdminDashboardController::State::ready:
        buildContent();
        m_body->setCurrentIndex(kContentPage);
        break;
    }
}

// Builds the complete tree first and swaps it in at the end. It reads the controller's figures, so
// it is called in the ready state only.
void AdminDashboardPage::buildContent() {
    // Must come before the cards are built: tablesCard() and section() choose their layouts by
    // this flag.
    m_wide = width() > kWideLayoutMinWidth;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    // Records on the widget which layout it was built with, so that it can be checked from
    // outside, as the page's test does.
    content->setProperty("wide", m_wide);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);

    auto* chip = AppStyle::label(m_controller->updatedLabel(),
                                 MyFont::semiBold(AppColors::navy, 12), content);
    chip->setObjectName(QStringLiteral("updatedChip"));
    // setStyleSheet() replaces the whole sheet, so the chip's rule is appended to what
    // AppStyle::label() has already set. The badge in tablesCard() does the same.
    chip->setStyleSheet(chip->styleSheet() +
                        QStringLiteral("QLabel#updatedChip { background: %1; border-radius: 12px; "
                                       "padding: 4px 12px; }")
                            .arg(AppColors::chip.name()));
    column->addWidget(chip, 0, Qt::AlignLeft);
    column->addWidget(tablesCard(content));
    column->addWidget(netBanner(content));
    column->addWidget(section(content, QStringLiteral("billsSection"),
                              QStringLiteral("Transactions"), QStringLiteral("Sales & billing"),
                              false));
    column->addWidget(section(content, QStringLiteral("expensesSection"),
                              QStringLiteral("Expenses"), QStringLiteral("Business spending"),
                              true));
    auto* footnote = AppStyle::label(
        QStringLiteral("Reserved tables have active orders on the floor plan. Week starts "
                       "Monday; month is calendar month to today."),
        MyFont::regular(12, AppColors::muted), content);
    footnote->setObjectName(QStringLiteral("footnote"));
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    // Takes up spare height below the footnote, so that the cards are not stretched when the
    // content is shorter than the view.
    column->addStretch();
    // The position is read before the old content leaves, because an empty scroll area has nothing
    // to scroll. takeWidget() hands ownership back, hence the delete; on the first build it
    // returns null and the delete does nothing. setWidget() then takes ownership of the new tree,
    // and setValue() limits the old position to the new range.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Puts the counts and the ring side by side when wide and one above the other when narrow.
QWidget* AdminDashboardPage::tablesCard(QWidget* parent) {
    const AdminDashboardData& figures = m_controller->data();
    QFrame* frame = card(parent, QStringLiteral("tablesCard"), AppColors::navy.name());
    // The casts give both branches one type; pointers to the two layout classes have no common
    // type for the conditional operator. The code below then works for either direction.
    QBoxLayout* layout = m_wide ? static_cast<QBoxLayout*>(new QHBoxLayout(frame))
                                : static_cast<QBoxLayout*>(new QVBoxLayout(frame));
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* badge = AppStyle::label(QStringLiteral("LIVE"), MyFont::bold(Qt::white, 11), frame);
    badge->setStyleSheet(badge->styleSheet() +
                         QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: "
                                        "2px 8px; }")
                             .arg(kGreen.name()));
    texts->addWidget(badge, 0, Qt::AlignLeft);
    texts->addWidget(AppStyle::label(QStringLiteral("Tables reserved"),
                                     MyFont::semiBold(QColor(0xCF, 0xD8, 0xE3), 14), frame));
    auto* reserved = AppStyle::label(QString::number(figures.reservedTables),
                                     MyFont::bold(Qt::white, 40), frame);
    reserved->setObjectName(QStringLiteral("reservedTables"));
    texts->addWidget(reserved);
    auto* onTables =
        AppStyle::label(QStringLiteral("active orders on %1 tables").arg(figures.totalTables),
                        MyFont::regular(13, QColor(0xCF, 0xD8, 0xE3)), frame);
    onTables->setObjectName(QStringLiteral("activeOrdersLine"));
    texts->addWidget(onTables);
    // The difference goes through availableTables(), which limits it: 200 reserved of 1500 gives
    // 999, not 1300.
    auto* available = AppStyle::label(QStringLiteral("%1 tables available now")
                                          .arg(AdminDashboardController::availableTables(
                                              figures.reservedTables, figures.totalTables)),
                                      MyFont::semiBold(Qt::white, 13), frame);
    available->setObjectName(QStringLiteral("availableLine"));
    texts->addWidget(available);
    layout->addLayout(texts, 1);
    auto* ring = new TablesRing(frame);
    // With no tables the share is 0 instead of a division by zero. The cast keeps the fraction: 3
    // of 8 gives 0.375, where integer division would give 0. The arc uses this exact share, while
    // the written figure is rounded separately to 38.
    const double ratio = figures.totalTables > 0
                             ? static_cast<double>(figures.reservedTables) / figures.totalTables
                             : 0.0;
    ring->setShare(
        ratio, AdminDashboardController::ringPercent(figures.reservedTables, figures.totalTables));
    layout->addWidget(ring, 0, m_wide ? Qt::AlignVCenter : Qt::AlignHCenter);
    return frame;
}

// One sign test decides the colour, the fill, the icon and the "negative" property together. A net
// of exactly 0 counts as positive; bills of 100 against expenses of 400 give the red banner with
// the warning icon.
QWidget* AdminDashboardPage::netBanner(QWidget* parent) {
    const double net = m_controller->netThisMonth();
    const bool positive = net >= 0;
    const QColor color = positive ? kGreen : AppColors::error;
    QFrame* frame =
        card(parent, QStringLiteral("netBanner"),
             positive ? AppColors::successFill.name() : QStringLiteral("#FDECEA"), color.name());
    frame->setProperty("negative", !positive);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    row->addWidget(iconLabel(positive ? AppIcon::wallet : AppIcon::warning, color, 32, frame));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AppStyle::label(QStringLiteral("Net this month"),
                                     MyFont::bold(AppColors::navy, 15), frame));
    texts->addWidget(AppStyle::label(QStringLiteral("Transactions \u2212 expenses"),
                                     MyFont::regular(12, AppColors::muted), frame));
    row->addLayout(texts, 1);
    auto* amount =
        AppStyle::label(AdminDashboardController::money(net), MyFont::bold(color, 22), frame);
    amount->setObjectName(QStringLiteral("netAmount"));
    row->addWidget(amount);
    return frame;
}

// Serves both bills and expenses, so a layout change here affects both. The flag picks the
// figures, the colours, the icon and the counted word; the name and titles come from the caller
// and must agree with it.
QWidget* AdminDashboardPage::section(QWidget* parent, const QString& name, const QString& title,
                                     const QString& subtitle, bool expenses) {
    const AdminDashboardData& figures = m_controller->data();
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(iconLabel(expenses ? AppIcon::trendingDown : AppIcon::trendingUp,
                                 expenses ? AppColors::error : kGreen, 26, box));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(AppStyle::label(title, MyFont::bold(AppColors::navy, 16), box));
    titles->addWidget(AppStyle::label(subtitle, MyFont::regular(12, AppColors::muted), box));
    heading->addLayout(titles, 1);
    column->addLayout(heading);

    // One row per tile, in display order. A further period needs only a row here, provided that
    // AdminDashboardData has its two summaries.
    const struct {
        const char* label;
        PeriodSummary summary;
    } periods[] = {
        {"All time", expenses ? figures.expensesAllTime : figures.transactionsAllTime},
        {"This week", expenses ? figures.expensesThisWeek : figures.transactionsThisWeek},
        {"This month", expenses ? figures.expensesThisMonth : figures.transactionsThisMonth},
    };
    QBoxLayout* tiles = m_wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                               : static_cast<QBoxLayout*>(new QVBoxLayout);
    tiles->setSpacing(10);
    const QColor amountColor = expenses ? AppColors::error : AppColors::navy;
    // The singular form: countText() adds the plural, as in "1 order" and "0 expenses".
    const QString word = expenses ? QStringLiteral("expense") : QStringLiteral("order");
    for (const auto& period : periods) {
        // All the tiles share one object name, which lets the same style rule match each of them.
        // The "period" property is what tells them apart.
        QFrame* tile = card(box, QStringLiteral("periodTile"), QStringLiteral("white"),
                            AppColors::divider.name());
        tile->setProperty("period", QString::fromLatin1(period.label));
        auto* label = AppStyle::label(QString::fromLatin1(period.label),
                                      MyFont::semiBold(AppColors::muted, 13), tile);
        auto* amount = AppStyle::label(AdminDashboardController::money(period.summary.total),
                                       MyFont::bold(amountColor, 20), tile);
        amount->setObjectName(QStringLiteral("tileAmount"));
        auto* count =
            AppStyle::label(AdminDashboardController::countText(period.summary.count, word),
                            MyFont::regular(12, AppColors::muted), tile);
        count->setObjectName(QStringLiteral("tileCount"));
        // Wide tiles are narrow columns, so the three texts are stacked. A narrow page gives each
        // tile the full width, with the label and count on the left and the amount at the right
        // edge.
        if (m_wide) {
            auto* stack = new QVBoxLayout(tile);
            stack->setContentsMargins(14, 12, 14, 12);
            stack->setSpacing(4);
            stack->addWidget(label);
            stack->addWidget(amount);
            stack->addWidget(count);
        } else {
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(14, 10, 14, 10);
            auto* left = new QVBoxLayout;
            left->setSpacing(2);
            left->addWidget(label);
            left->addWidget(count);
            row->addLayout(left, 1);
            row->addWidget(amount);
        }
        // Equal stretch factors share out the row evenly, whatever the length of the amounts.
        tiles->addWidget(tile, 1);
    }
    // The tiles' layout has no parent until this call; from here the column owns it.
    column->addLayout(tiles);
    return box;
}

} // namespace velmora
