#include "app/features/activity_log/views/activity_log_page.h"

#include "app/features/activity_log/views/flow_layout.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/dates/date_format.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QDate kFirstPickableDay(2023, 1, 1);
const QColor kDeleteTableColor(0xD3, 0x2F, 0x2F);
const QColor kDeleteMenuItemsColor(0xF4, 0x51, 0x1E);
const QColor kMutedText(0x75, 0x75, 0x75);
const QColor kBodyText(0x33, 0x33, 0x33);

enum class Glyph { back, table, menu, remove };

QDateTime startOfDay(const QDate& day) {
    return QDateTime(day, QTime(0, 0, 0, 0));
}
QDateTime endOfDay(const QDate& day) {
    return QDateTime(day, QTime(23, 59, 59, 999));
}
QDate today() {
    return Clock::instance().now().date();
}

// The small line icons of this screen, drawn so that they need no image assets.
QPixmap glyphPixmap(Glyph glyph, const QColor& color, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const qreal s = size;
    switch (glyph) {
    case Glyph::back: {
        QPainterPath path;
        path.moveTo(s * 0.8, s * 0.5);
        path.lineTo(s * 0.2, s * 0.5);
        path.moveTo(s * 0.45, s * 0.25);
        path.lineTo(s * 0.2, s * 0.5);
        path.lineTo(s * 0.45, s * 0.75);
        painter.drawPath(path);
        break;
    }
    case Glyph::table:
        painter.drawLine(QPointF(s * 0.15, s * 0.38), QPointF(s * 0.85, s * 0.38));
        painter.drawLine(QPointF(s * 0.28, s * 0.38), QPointF(s * 0.28, s * 0.8));
        painter.drawLine(QPointF(s * 0.72, s * 0.38), QPointF(s * 0.72, s * 0.8));
        painter.drawLine(QPointF(s * 0.28, s * 0.58), QPointF(s * 0.72, s * 0.58));
        break;
    case Glyph::menu:
        for (const qreal y : {0.3, 0.5, 0.7}) {
            painter.drawLine(QPointF(s * 0.22, s * y), QPointF(s * 0.78, s * y));
        }
        break;
    case Glyph::remove: {
        painter.drawLine(QPointF(s * 0.2, s * 0.28), QPointF(s * 0.8, s * 0.28));
        painter.drawLine(QPointF(s * 0.4, s * 0.28), QPointF(s * 0.42, s * 0.18));
        painter.drawLine(QPointF(s * 0.42, s * 0.18), QPointF(s * 0.58, s * 0.18));
        painter.drawLine(QPointF(s * 0.58, s * 0.18), QPointF(s * 0.6, s * 0.28));
        QPainterPath can;
        can.moveTo(s * 0.28, s * 0.32);
        can.lineTo(s * 0.33, s * 0.82);
        can.lineTo(s * 0.67, s * 0.82);
        can.lineTo(s * 0.72, s * 0.32);
        painter.drawPath(can);
        painter.drawLine(QPointF(s * 0.5, s * 0.42), QPointF(s * 0.5, s * 0.72));
        break;
    }
    }
    return pixmap;
}

QColor actionColor(const QString& action) {
    if (action == QLatin1String("Delete Table")) {
        return kDeleteTableColor;
    }
    if (action == QLatin1String("Delete Menu Items")) {
        return kDeleteMenuItemsColor;
    }
    return AppColors::accent;
}

Glyph actionGlyph(const QString& action) {
    if (action == QLatin1String("Delete Table")) {
        return Glyph::table;
    }
    if (action == QLatin1String("Delete Menu Items")) {
        return Glyph::menu;
    }
    return Glyph::remove;
}

QLabel* styledLabel(const QString& text, const ui::TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(style.styleSheet()));
    return label;
}

QString fieldText(const std::optional<QDateTime>& value) {
    return value.has_value()
               ? dates::formatDate(*value, QString::fromLatin1(ActivityLogPage::kFieldFormat))
               : QString();
}

// A dialog card with the picker above "Cancel" and "OK"; "OK" closes the dialog with the
// picked value, "Cancel" without a value.
QWidget* pickerDialogCard(QWidget* picker, int width, std::function<QVariant()> picked) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(picker);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    auto* ok = new QPushButton(QStringLiteral("OK"), content);
    ok->setObjectName(QStringLiteral("confirmButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, content, [] { ui::Navigator::root().back(); });
    QObject::connect(ok, &QPushButton::clicked, content,
                     [picked = std::move(picked)] { ui::Navigator::root().back(picked()); });
    return ui::makeDialogCard(content, width);
}

// The dialog that asks for a day.
QCoro::Task<std::optional<QDate>> showDayDialog(QDate initialDay, QDate firstDay, QDate lastDay) {
    const QVariant result = co_await ui::showDialog(
        [=]() -> QWidget* {
            auto* calendar = new QCalendarWidget;
            calendar->setObjectName(QStringLiteral("dayCalendar"));
            calendar->setMinimumDate(firstDay);
            calendar->setMaximumDate(lastDay);
            calendar->setSelectedDate(initialDay);
            calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
            return pickerDialogCard(calendar, 360,
                                    [calendar] { return QVariant(calendar->selectedDate()); });
        },
        {QStringLiteral("activity_log_day"), true});
    if (!result.isValid() || !result.canConvert<QDate>()) {
        co_return std::nullopt;
    }
    co_return result.toDate();
}

// The dialog that asks for a time of day.
QCoro::Task<std::optional<QTime>> showTimeDialog(QTime initialTime) {
    const QVariant result = co_await ui::showDialog(
        [=]() -> QWidget* {
            auto* edit = new QTimeEdit(initialTime);
            edit->setObjectName(QStringLiteral("timeEdit"));
            edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
            return pickerDialogCard(edit, 280, [edit] { return QVariant(edit->time()); });
        },
        {QStringLiteral("activity_log_time"), true});
    if (!result.isValid() || !result.canConvert<QTime>()) {
        co_return std::nullopt;
    }
    co_return result.toTime();
}

} // namespace

ActivityLogPage::ActivityLogPage(QWidget* parent)
    : QWidget(parent)
    , m_datePicker(showDayDialog)
    , m_timePicker(showTimeDialog) {
    setObjectName(QStringLiteral("activityLogPage"));
    buildUi();
    setDefaultTodayRange();
    applyFilter();
}

ActivityLogPage::~ActivityLogPage() = default;

ui::RouteSpec ActivityLogPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new ActivityLogPage; },
                         ui::RouteKind::page, true};
}

void ActivityLogPage::setPickers(DatePicker datePicker, TimePicker timePicker) {
    m_datePicker = std::move(datePicker);
    m_timePicker = std::move(timePicker);
}

void ActivityLogPage::buildUi() {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#activityLogPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(56);
    bar->setStyleSheet(
        QStringLiteral("QFrame#appBar { background: %1; }").arg(AppColors::navy.name()));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 16, 0);
    auto* backButton = new QToolButton(bar);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setIcon(QIcon(glyphPixmap(Glyph::back, Qt::white, 24)));
    backButton->setIconSize(QSize(24, 24));
    backButton->setAutoRaise(true);
    backButton->setCursor(Qt::PointingHandCursor);
    backButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 8px; }"));
    connect(backButton, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    barLayout->addWidget(backButton);
    barLayout->addWidget(
        styledLabel(QStringLiteral("Activity Log"), MyFont::bold(Qt::white, 18), bar));
    barLayout->addStretch(1);
    layout->addWidget(bar);

    // Header: range fields, "Go" and the search field.
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setStyleSheet(QStringLiteral("QFrame#header { background: white; }"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    headerLayout->setSpacing(10);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(10);
    const QString fieldStyle =
        QStringLiteral("QLineEdit { %1 border: 1px solid #D0D4DC; border-radius: 8px; "
                       "padding: 8px 10px; background: white; }")
            .arg(MyFont::regular(14, kBodyText).styleSheet());
    const auto makeRangeField = [&](const QString& name, const QString& label) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(styledLabel(label, MyFont::semiBold(AppColors::navy, 12), header));
        auto* field = new QLineEdit(header);
        field->setObjectName(name);
        field->setReadOnly(true);
        field->setCursor(Qt::PointingHandCursor);
        field->setStyleSheet(fieldStyle);
        field->installEventFilter(this);
        column->addWidget(field);
        rangeRow->addLayout(column, 1);
        return field;
    };
    m_fromField = makeRangeField(QStringLiteral("fromField"), QStringLiteral("From"));
    m_toField = makeRangeField(QStringLiteral("toField"), QStringLiteral("To"));
    m_goButton = new QPushButton(QStringLiteral("Go"), header);
    m_goButton->setObjectName(QStringLiteral("goButton"));
    m_goButton->setCursor(Qt::PointingHandCursor);
    m_goButton->setMinimumHeight(38);
    m_goButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 8px; padding: 0 20px; %2 }"
                       "QPushButton:disabled { background: #F3B48F; }")
            .arg(AppColors::accent.name(), MyFont::bold(Qt::white, 14).styleSheet()));
    connect(m_goButton, &QPushButton::clicked, this, [this] { applyFilter(); });
    rangeRow->addWidget(m_goButton, 0, Qt::AlignBottom);
    headerLayout->addLayout(rangeRow);

    m_searchField = new QLineEdit(header);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search action, user, table, item\u2026"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setStyleSheet(fieldStyle);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { rebuild(); });
    headerLayout->addWidget(m_searchField);
    layout->addWidget(header);

    // Body: spinner, list or empty text.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("body"));

    auto* loadingPage = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    auto* loadingSpinner = new ui::Spinner(loadingPage);
    loadingSpinner->setObjectName(QStringLiteral("loadingSpinner"));
    loadingLayout->addWidget(loadingSpinner, 0, Qt::AlignCenter);
    m_body->addWidget(loadingPage);

    m_scrollArea = new QScrollArea(m_body);
    m_scrollArea->setObjectName(QStringLiteral("logList"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_listContent = new QWidget;
    m_listContent->setObjectName(QStringLiteral("logListContent"));
    m_listContent->setStyleSheet(QStringLiteral("QWidget#logListContent { background: %1; }")
                                     .arg(AppColors::background.name()));
    m_listLayout = new QVBoxLayout(m_listContent);
    m_listLayout->setContentsMargins(16, 12, 16, 16);
    m_listLayout->setSpacing(10);
    m_scrollArea->setWidget(m_listContent);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { onScroll(); });
    m_body->addWidget(m_scrollArea);

    m_emptyText = styledLabel(QString(), MyFont::regular(15, kMutedText), m_body);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_body->addWidget(m_emptyText);

    layout->addWidget(m_body, 1);
}

bool ActivityLogPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_fromField || watched == m_toField) &&
        event->type() == QEvent::MouseButtonRelease) {
        // Runs on its own; the page is checked after every step.
        pickDate(watched == m_fromField);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ActivityLogPage::setDefaultTodayRange() {
    const QDate day = today();
    m_start = startOfDay(day);
    m_end = endOfDay(day);
    updateRangeFields();
}

void ActivityLogPage::updateRangeFields() {
    m_fromField->setText(fieldText(m_start));
    m_toField->setText(fieldText(m_end));
    // Show the start of the text when the field is narrower than it.
    m_fromField->setCursorPosition(0);
    m_toField->setCursorPosition(0);
}

void ActivityLogPage::applyFilter() {
    m_docs.clear();
    m_cursor.reset();
    m_hasMore = true;
    rebuild();
    fetchPage();
}

QCoro::Task<void> ActivityLogPage::fetchPage() {
    if (m_busy || !m_hasMore || !m_start.has_value()) {
        co_return;
    }
    m_busy = true;
    rebuild();

    const QDateTime end = m_end.value_or(endOfDay(today()));
    const QPointer<ActivityLogPage> self(this);
    ActivityLogPageResult page;
    std::optional<QString> failure;
    try {
        page = co_await m_repository.fetchPage(*m_start, m_cursor, end);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (!self) {
        co_return; // closed meanwhile
    }
    if (failure.has_value()) {
        m_busy = false;
        m_hasMore = false;
        rebuild();
        ui::MessageBar::showText(QStringLiteral("Could not load activity logs: ") + *failure);
        co_return;
    }
    m_docs.append(page.docs);
    if (!page.docs.isEmpty()) {
        m_cursor = page.docs.last();
    }
    m_hasMore = page.hasMore;
    m_busy = false;
    rebuild();
}

void ActivityLogPage::onScroll() {
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    if (bar->value() >= bar->maximum() - kLoadMoreThreshold && !m_busy && m_hasMore) {
        fetchPage();
    }
}

QList<ActivityLogEntry> ActivityLogPage::filteredEntries() const {
    const QList<ActivityLogEntry> entries = ActivityLogRepository::mapDocs(m_docs);
    const QString query = m_searchField->text().trimmed().toLower();
    if (query.isEmpty()) {
        return entries;
    }
    QList<ActivityLogEntry> matches;
    for (const ActivityLogEntry& entry : entries) {
        bool match = entry.action.toLower().contains(query) ||
                     entry.userName.toLower().contains(query) ||
                     entry.tableName.value_or(QString()).toLower().contains(query) ||
                     entry.details.value_or(QString()).toLower().contains(query);
        for (qsizetype i = 0; !match && i < entry.items.size(); ++i) {
            const std::optional<QString> name =
                entry.items.at(i).value(QStringLiteral("name")).isString()
                    ? std::optional(entry.items.at(i).value(QStringLiteral("name")).toString())
                    : std::nullopt;
            match = name.has_value() && name->toLower().contains(query);
        }
        if (match) {
            matches.append(entry);
        }
    }
    return matches;
}

void ActivityLogPage::rebuild() {
    m_goButton->setEnabled(!m_busy);

    const QList<ActivityLogEntry> entries = filteredEntries();
    const int scrollValue = m_scrollArea->verticalScrollBar()->value();

    // Keep the scroll listener quiet while the list is refilled.
    const QSignalBlocker blocker(m_scrollArea->verticalScrollBar());
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    if (m_busy && entries.isEmpty()) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (!entries.isEmpty()) {
        for (const ActivityLogEntry& entry : entries) {
            m_listLayout->addWidget(logCard(entry));
        }
        if (m_busy || m_hasMore) {
            auto* row = new QWidget(m_listContent);
            row->setObjectName(QStringLiteral("moreSpinnerRow"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 8, 0, 8);
            auto* spinner = new ui::Spinner(row, AppColors::accent, 22);
            spinner->setObjectName(QStringLiteral("moreSpinner"));
            rowLayout->addWidget(spinner, 0, Qt::AlignCenter);
            m_listLayout->addWidget(row);
        }
        m_listLayout->addStretch(1);
        m_body->setCurrentIndex(1);
        m_scrollArea->verticalScrollBar()->setValue(scrollValue);
        return;
    }
    const QString search = m_searchField->text();
    m_emptyText->setText(search.isEmpty()
                             ? QStringLiteral("No activity logs found")
                             : QStringLiteral("No logs match \"") + search + QStringLiteral("\""));
    m_body->setCurrentIndex(2);
}

QWidget* ActivityLogPage::logCard(const ActivityLogEntry& entry) const {
    const QColor color = actionColor(entry.action);

    auto* card = new QFrame(m_listContent);
    card->setObjectName(QStringLiteral("logCard"));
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
    badge->setPixmap(glyphPixmap(actionGlyph(entry.action), color, 22));
    QColor tint = color;
    tint.setAlpha(30);
    badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); "
                                        "border-radius: 20px; }")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alpha()));
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* action = styledLabel(entry.action, MyFont::bold(AppColors::navy, 15), card);
    action->setObjectName(QStringLiteral("actionLabel"));
    column->addWidget(action);
    auto* user =
        styledLabel(QStringLiteral("By: ") + entry.userName, MyFont::regular(13, kMutedText), card);
    user->setObjectName(QStringLiteral("userLabel"));
    column->addWidget(user);

    const QString summary = entry.summaryLine();
    if (!summary.isEmpty()) {
        auto* label = styledLabel(summary, MyFont::regular(13, kBodyText), card);
        label->setObjectName(QStringLiteral("summaryLabel"));
        label->setWordWrap(true);
        column->addWidget(label);
    }

    if (!entry.items.isEmpty()) {
        auto* chips = new QWidget(card);
        chips->setObjectName(QStringLiteral("itemChips"));
        auto* flow = new FlowLayout(chips, 6);
        const qsizetype shown = std::min<qsizetype>(entry.items.size(), kMaxChips);
        for (qsizetype i = 0; i < shown; ++i) {
            const docstore::Map& item = entry.items.at(i);
            const docstore::Value qty = item.value(QStringLiteral("qty"));
            const docstore::Value name = item.value(QStringLiteral("name"));
            const QString qtyText = qty.isNull()  ? QStringLiteral("1")
                                    : qty.isInt() ? QString::number(qty.toInt())
                                                  : qty.debugString();
            const QString nameText = name.isNull()     ? QStringLiteral("-")
                                     : name.isString() ? name.toString()
                                                       : name.debugString();
            auto* chip = styledLabel(qtyText + QStringLiteral("x ") + nameText,
                                     MyFont::semiBold(AppColors::navy, 12), chips);
            chip->setObjectName(QStringLiteral("itemChip"));
            chip->setStyleSheet(chip->styleSheet() +
                                QStringLiteral(" QLabel { background: #EEF1F6; "
                                               "border-radius: 10px; padding: 3px 9px; }"));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
        if (entry.items.size() > kMaxChips) {
            auto* more = styledLabel(QStringLiteral("+%1 more").arg(entry.items.size() - kMaxChips),
                                     MyFont::regular(12, kMutedText), card);
            more->setObjectName(QStringLiteral("moreItemsLabel"));
            column->addWidget(more);
        }
    }

    auto* time =
        styledLabel(entry.createdAt.has_value()
                        ? dates::formatDate(*entry.createdAt, QString::fromLatin1(kCardFormat))
                        : QStringLiteral("-"),
                    MyFont::regular(12, kMutedText), card);
    time->setObjectName(QStringLiteral("timeLabel"));
    column->addWidget(time);

    layout->addLayout(column, 1);
    return card;
}

QCoro::Task<void> ActivityLogPage::pickDate(bool forStart) {
    const QDateTime now = Clock::instance().now();
    const QDateTime initial =
        forStart ? m_start.value_or(now) : m_end.value_or(m_start.value_or(now));
    const QDate firstDay =
        forStart ? kFirstPickableDay : (m_start.has_value() ? m_start->date() : kFirstPickableDay);
    const QDate lastDay = now.date();
    // A start later than the end would put the end's day outside what may be picked.
    const QDate initialDay = std::clamp(initial.date(), std::min(firstDay, lastDay), lastDay);

    const QPointer<ActivityLogPage> self(this);
    const DatePicker datePicker = m_datePicker;
    const TimePicker timePicker = m_timePicker;
    const std::optional<QDate> day = co_await datePicker(initialDay, firstDay, lastDay);
    if (!self || !day.has_value()) {
        co_return;
    }
    const std::optional<QTime> time =
        co_await timePicker(QTime(initial.time().hour(), initial.time().minute()));
    if (!self) {
        co_return;
    }
    const QTime picked = time.value_or(forStart ? QTime(0, 0) : QTime(23, 59));
    if (forStart) {
        m_start = QDateTime(*day, QTime(picked.hour(), picked.minute(), 0, 0));
    } else {
        m_end = QDateTime(*day, QTime(picked.hour(), picked.minute(), 59, 999));
    }
    updateRangeFields();
}

} // namespace velmora
