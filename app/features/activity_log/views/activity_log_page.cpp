/*
 * Shows the audit entries as a scrolling list of cards, with a date range, a search field and
 * loading by pages. The controller holds the range, the search text and the entries; the widgets
 * only pass input to it. When it reports a change, the page refreshes the range fields and builds
 * the whole list again from the filtered entries. Loading and date picking run as detached tasks,
 * so their outcome comes back through the controller's signals and not at the place of the call.
 */
#include "app/features/activity_log/views/activity_log_page.h"

#include "app/core/widgets/date_time_picker.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/page_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/message_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The names must match the action texts that the service stores. "Delete Items" and unknown
// actions take the accent colour at the end.
QColor actionColor(const QString& action) {
    if (action == QLatin1String("Delete Table")) {
        return AppColors::error;
    }
    if (action == QLatin1String("Delete Menu Items")) {
        return AppColors::deepOrange;
    }
    return AppColors::accent;
}

// Tests the same names as actionColor(), so a new action with its own look needs a branch in both.
// Others get the bin.
AppIcon actionIcon(const QString& action) {
    if (action == QLatin1String("Delete Table")) {
        return AppIcon::tableRestaurant;
    }
    if (action == QLatin1String("Delete Menu Items")) {
        return AppIcon::restaurantMenu;
    }
    return AppIcon::deleteBin;
}

// An open end of the range, with no value set, gives an empty string and so clears its field.
QString fieldText(const std::optional<QDateTime>& value) {
    return value.has_value()
               ? dates::formatDate(*value, QString::fromLatin1(ActivityLogPage::kFieldFormat))
               : QString();
}

} // namespace

ActivityLogPage::ActivityLogPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(std::make_unique<ActivityLogController>(pickDay, pickTime)) {
    setObjectName(QStringLiteral("activityLogPage"));
    buildUi();
    // The callbacks capture this page, so their subscriptions are kept in a member and can be
    // ended before the page goes.
    m_subscriptions += m_controller->changed().listen([this] {
        updateRangeFields();
        rebuild();
    });
    // Failures have their own signal and go to the message bar, leaving the list to the change
    // handler.
    m_subscriptions += m_controller->loadFailed().listen(
        [this] { ui::MessageBar::showText(m_controller->lastFailure()); });
    // Shows the controller's starting range at once, without waiting for the first change signal.
    updateRangeFields();
    // Runs on its own; the controller drops results that come after it is gone.
    runDetached(m_controller->reload(), QStringLiteral("ActivityLogPage"),
                QStringLiteral("Loading entries"));
}

ActivityLogPage::~ActivityLogPage() {
    // Done before the members are destroyed, so that no late signal calls rebuild() on a page that
    // is partly gone.
    m_subscriptions.clear();
}

ui::RouteSpec ActivityLogPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new ActivityLogPage; },
                         ui::RouteKind::page, true};
}

void ActivityLogPage::buildUi() {
    // Qt paints a style sheet background on a plain QWidget subclass only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#activityLogPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar.
    const PageAppBar bar = makePageAppBar(QStringLiteral("Activity Log"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    layout->addWidget(bar.bar);

    // Header: range fields, "Go" and the search field.
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    // Selecting by object name keeps the white background from spreading to the widgets inside the
    // header.
    header->setStyleSheet(QStringLiteral("QFrame#header { background: white; }"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    headerLayout->setSpacing(10);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(10);
    // The page passes itself along with both range fields and handles their mouse releases in
    // eventFilter().
    m_fromField =
        addRangeField(rangeRow, header, QStringLiteral("fromField"), QStringLiteral("From"), this);
    m_toField =
        addRangeField(rangeRow, header, QStringLiteral("toField"), QStringLiteral("To"), this);
    m_goButton = new QPushButton(QStringLiteral("Go"), header);
    m_goButton->setObjectName(QStringLiteral("goButton"));
    m_goButton->setCursor(Qt::PointingHandCursor);
    m_goButton->setMinimumHeight(38);
    m_goButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 8px; padding: 0 20px; %2 }"
                       "QPushButton:disabled { background: %3; }")
            .arg(AppColors::accent.name(), MyFont::bold(Qt::white, 14).styleSheet(),
                 AppColors::accentDisabled.name()));
    // Goes through the same reload as the constructor, now with whatever range the controller
    // holds.
    connect(m_goButton, &QPushButton::clicked, this, [this] {
        runDetached(m_controller->reload(), QStringLiteral("ActivityLogPage"),
                    QStringLiteral("Loading entries"));
    });
    rangeRow->addWidget(m_goButton, 0, Qt::AlignBottom);
    headerLayout->addLayout(rangeRow);

    m_searchField = new QLineEdit(header);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search action, user, table, item\u2026"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setStyleSheet(pageFieldStyle());
    // Each edit goes straight to the controller, which keeps the text; rebuild() asks it for the
    // entries that match.
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller->setSearchText(text); });
    headerLayout->addWidget(m_searchField);
    layout->addWidget(header);

    // Body: spinner, list or empty text.
    const PagedListBody list = makePagedListBody(this, QStringLiteral("logList"), 10);
    m_body = list.body;
    m_body->setObjectName(QStringLiteral("body"));
    m_scrollArea = list.scrollArea;
    m_listContent = list.content;
    m_listLayout = list.list;
    m_emptyText = list.emptyText;
    // Fires on changes to the bar's value from the user and from code alike, which is why
    // rebuild() blocks the bar's signals while it works.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { onScroll(); });

    layout->addWidget(m_body, 1);
}

bool ActivityLogPage::eventFilter(QObject* watched, QEvent* event) {
    // A click on either field starts the picker, and comparing with the "from" field tells the
    // controller which end of the range to change.
    if ((watched == m_fromField || watched == m_toField) &&
        event->type() == QEvent::MouseButtonRelease) {
        // Runs on its own; the controller is checked after every step.
        runDetached(m_controller->pickDate(watched == m_fromField),
                    QStringLiteral("ActivityLogPage"), QStringLiteral("Picking a date"));
        // The release is consumed here, so the line edit does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ActivityLogPage::updateRangeFields() {
    m_fromField->setText(fieldText(m_controller->rangeStart()));
    m_toField->setText(fieldText(m_controller->rangeEnd()));
    // Show the start of the text when the field is narrower than it.
    m_fromField->setCursorPosition(0);
    // The cursor is set after setText(), which moves it to the end of the new text.
    m_toField->setCursorPosition(0);
}

void ActivityLogPage::onScroll() {
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // The controller decides from the position and the maximum whether another page is due. This
    // runs on every scroll step, so the check comes before any task is started.
    if (m_controller->wantsNextPage(bar->value(), bar->maximum())) {
        runDetached(m_controller->fetchNextPage(), QStringLiteral("ActivityLogPage"),
                    QStringLiteral("Loading more entries"));
    }
}

// Draws the page afresh from the controller's state and picks one of three views: the spinner
// while loading with nothing to show, the list when entries match, or the empty text. Cards are
// not reused, so a change to an entry needs no update code of its own.
void ActivityLogPage::rebuild() {
    const bool busy = m_controller->isBusy();
    // While a load is running the button is off, so a click cannot start a second reload.
    m_goButton->setEnabled(!busy);

    const QList<ActivityLogEntry> entries = m_controller->filteredEntries();
    // Read before the list is cleared, because removing the cards can shrink the bar's range and
    // its value with it.
    const int scrollValue = m_scrollArea->verticalScrollBar()->value();

    // Keep the scroll listener quiet while the list is refilled.
    const QSignalBlocker blocker(m_scrollArea->verticalScrollBar());
    clearLayout(m_listLayout);

    // The full-page spinner is for an empty list only. A load that runs while cards exist keeps
    // them and adds a spinner row below.
    if (busy && entries.isEmpty()) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (!entries.isEmpty()) {
        for (const ActivityLogEntry& entry : entries) {
            m_listLayout->addWidget(logCard(entry));
        }
        // The row stays for as long as more pages remain, even between loads, and so marks that
        // the list has not ended.
        if (busy || m_controller->hasMore()) {
            auto* row = new QWidget(m_listContent);
            row->setObjectName(QStringLiteral("moreSpinnerRow"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 8, 0, 8);
            auto* spinner = new ui::Spinner(row, AppColors::accent, 22);
            spinner->setObjectName(QStringLiteral("moreSpinner"));
            rowLayout->addWidget(spinner, 0, Qt::AlignCenter);
            m_listLayout->addWidget(row);
        }
        // The stretch takes up the spare height, so a few cards stay together at the top and are
        // not spread out.
        m_listLayout->addStretch(1);
        m_body->setCurrentIndex(1);
        // A scroll bar limits the value to its present range, so a saved offset beyond the maximum
        // becomes the maximum.
        m_scrollArea->verticalScrollBar()->setValue(scrollValue);
        return;
    }
    // An empty list has two causes. Without a search there is nothing in the loaded entries; with
    // the search "tea" the text reads: No logs match "tea".
    const QString search = m_controller->searchText();
    m_emptyText->setText(search.isEmpty()
                             ? QStringLiteral("No activity logs found")
                             : QStringLiteral("No logs match \"") + search + QStringLiteral("\""));
    m_body->setCurrentIndex(2);
}

// Builds one card from top to bottom: action, user, summary, item chips and time. The summary and
// the chips appear only when the entry has them. The card is a child of the list's content widget,
// which owns it.
QWidget* ActivityLogPage::logCard(const ActivityLogEntry& entry) const {
    const QColor color = actionColor(entry.action);

    auto* card = new QFrame(m_listContent);
    card->setObjectName(QStringLiteral("logCard"));
    // QLabel is itself a QFrame, so without the object name the coloured border would also appear
    // on the labels in the card.
    card->setStyleSheet(QStringLiteral("QFrame#logCard { background: white; border-radius: 10px; "
                                       "border-left: 4px solid %1; }")
                            .arg(color.name()));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);

    auto* badge = new QLabel(card);
    badge->setObjectName(QStringLiteral("actionBadge"));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(AppStyle::iconPixmap(actionIcon(entry.action), color, 22));
    // A radius of 20 on a square of 40 by 40 makes the badge a full circle.
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 20px; }")
                             .arg(AppStyle::rgba(color, 30)));
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* action = AppStyle::label(entry.action, MyFont::bold(AppColors::navy, 15), card);
    action->setObjectName(QStringLiteral("actionLabel"));
    column->addWidget(action);
    auto* user = AppStyle::label(QStringLiteral("By: ") + entry.userName,
                                 MyFont::regular(13, AppColors::muted), card);
    user->setObjectName(QStringLiteral("userLabel"));
    column->addWidget(user);

    const QString summary = entry.summaryLine();
    // An empty summary adds no label, because an empty one would still take up a line and its
    // spacing.
    if (!summary.isEmpty()) {
        auto* label = AppStyle::label(summary, MyFont::regular(13, AppColors::bodyText), card);
        label->setObjectName(QStringLiteral("summaryLabel"));
        label->setWordWrap(true);
        column->addWidget(label);
    }

    if (!entry.items.isEmpty()) {
        auto* chips = new QWidget(card);
        chips->setObjectName(QStringLiteral("itemChips"));
        auto* flow = new FlowLayout(chips, 6);
        // At most kMaxChips items become chips, which keeps the card small for a long order. The
        // rest are only counted below.
        const qsizetype shown = std::min<qsizetype>(entry.items.size(), kMaxChips);
        for (qsizetype i = 0; i < shown; ++i) {
            const docstore::Map& item = entry.items.at(i);
            const docstore::Value qty = item.value(QStringLiteral("qty"));
            const docstore::Value name = item.value(QStringLiteral("name"));
            // An item without a quantity counts as 1. Whole numbers are shown plainly, and a value
            // of another type is shown in its debug form, so odd stored data still gives a chip.
            const QString qtyText = qty.isNull()  ? QStringLiteral("1")
                                    : qty.isInt() ? QString::number(qty.toInt())
                                                  : qty.debugString();
            // The name follows the same pattern, with "-" when it is missing. Quantity 2 of "Tea"
            // reads "2x Tea", and an item with neither field reads "1x -".
            const QString nameText = name.isNull()     ? QStringLiteral("-")
                                     : name.isString() ? name.toString()
                                                       : name.debugString();
            auto* chip = AppStyle::label(qtyText + QStringLiteral("x ") + nameText,
                                         MyFont::semiBold(AppColors::navy, 12), chips);
            chip->setObjectName(QStringLiteral("itemChip"));
            // The chip's look is added to the style the label already has. Replacing that style
            // would lose the font and colour set just above.
            chip->setStyleSheet(chip->styleSheet() +
                                QStringLiteral(" QLabel { background: %1; "
                                               "border-radius: 10px; padding: 3px 9px; }")
                                    .arg(AppColors::chip.name()));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
        // With three items more than the limit, this label reads "+3 more".
        if (entry.items.size() > kMaxChips) {
            auto* more =
                AppStyle::label(QStringLiteral("+%1 more").arg(entry.items.size() - kMaxChips),
                                MyFont::regular(12, AppColors::muted), card);
            more->setObjectName(QStringLiteral("moreItemsLabel"));
            column->addWidget(more);
        }
    }

    auto* time =
        AppStyle::label(entry.createdAt.has_value()
                            ? dates::formatDate(*entry.createdAt, QString::fromLatin1(kCardFormat))
                            : QStringLiteral("-"),
                        MyFont::regular(12, AppColors::muted), card);
    time->setObjectName(QStringLiteral("timeLabel"));
    column->addWidget(time);

    // The stretch of 1 gives the text column all the width the badge leaves, so long summaries
    // have room to wrap.
    layout->addLayout(column, 1);
    return card;
}

} // namespace velmora
