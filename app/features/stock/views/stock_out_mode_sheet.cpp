/*
 * Builds the bottom sheet that asks how stocked-out items come back, and turns the answer into an
 * awaitable result. The widget only emits chosen or dismissed; open() owns the closing, by wiring
 * both signals to the removal of its route and storing the choice where the waiting coroutine
 * reads it. The restock time lives in the sheet and changes through two pickers awaited one after
 * the other. The sheet covers its host, paints the dimmed backdrop itself and keeps the panel at
 * the bottom edge by hand, without a layout.
 */
#include "app/features/stock/views/stock_out_mode_sheet.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

constexpr qint64 kPickerRangeSeconds = 31'536'000; // 365 days

// A tappable row: an icon in a tinted circle, a title and a line under it.
QPushButton* modeTile(AppIcon icon, const QColor& color, const QString& title,
                      const QString& subtitle, const QString& objectName, QWidget* parent) {
    auto* tile = new QPushButton(parent);
    tile->setObjectName(objectName);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(68);
    // The object name becomes the style selector, so it must be a valid identifier there.
    // Selecting by name keeps the border and hover colour off the labels inside the tile.
    tile->setStyleSheet(QStringLiteral("QPushButton#%1 { background: white; border: 1px solid %2; "
                                       "border-radius: 12px; text-align: left; }"
                                       "QPushButton#%1:hover { background: %3; }")
                            .arg(objectName, AppColors::divider.name(), AppStyle::rgba(color, 18)));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(14);
    auto* lead = new QLabel(tile);
    lead->setObjectName(QStringLiteral("tileIcon"));
    // A 40 pixel square with the 20 pixel radius below gives a circle; change both together.
    lead->setFixedSize(40, 40);
    lead->setAlignment(Qt::AlignCenter);
    lead->setPixmap(AppStyle::iconPixmap(icon, color, 22));
    lead->setStyleSheet(QStringLiteral("QLabel#tileIcon { background: %1; border-radius: 20px; }")
                            .arg(AppStyle::rgba(color, 30)));
    layout->addWidget(lead);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AppStyle::label(title, MyFont::semiBold(AppColors::navy, 15), tile));
    texts->addWidget(AppStyle::label(subtitle, MyFont::regular(12, AppColors::muted), tile));
    layout->addLayout(texts, 1);
    // Lets presses and hovering over the icon or texts reach the button itself. This has to come
    // after the children are added, since findChildren sees only those that exist by then.
    for (auto* child : tile->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    return tile;
}

} // namespace

// Builds the whole panel once. The time argument is moved into the member, so the body must read
// m_nextStockTime and not the parameter. Position and size are left to placePanel(), which runs on
// resize.
StockOutModeSheet::StockOutModeSheet(QDateTime nextStockTime, DayPicker dayPicker,
                                     TimeOfDayPicker timePicker, QWidget* parent)
    : QWidget(parent)
    , m_nextStockTime(std::move(nextStockTime))
    , m_dayPicker(std::move(dayPicker))
    , m_timePicker(std::move(timePicker))
    , m_panel(new QFrame(this)) {
    setObjectName(QStringLiteral("stockOutModeSheet"));
    // The sheet has to span the host and not just its panel: the backdrop is painted over its full
    // area, and a press beside the panel must land on it to dismiss.
    setProperty(ui::NavigatorHost::kDialogFillsHost, true);
    m_panel->setObjectName(QStringLiteral("stockOutSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("QFrame#stockOutSheetPanel { background: %1; "
                                          "border-top-left-radius: 16px; "
                                          "border-top-right-radius: 16px; }")
                               .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(20, 10, 20, 20);
    layout->setSpacing(10);
    auto* handle = new QFrame(m_panel);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("QFrame { background: #CFD8DC; border-radius: 2px; }"));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(AppStyle::label(QStringLiteral("Stock Out mode"),
                                      MyFont::bold(AppColors::navy, 18), m_panel));
    auto* intro = AppStyle::label(QStringLiteral("Choose how selected items return to Stock In."),
                                  MyFont::regular(13, AppColors::muted), m_panel);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(4);

    auto* manual = modeTile(AppIcon::lock, AppColors::error, QStringLiteral("Manual Stock Out"),
                            QStringLiteral("Stays out until you mark Stock In"),
                            QStringLiteral("manualTile"), m_panel);
    connect(manual, &QPushButton::clicked, this, [this] { emit chosen(StockOutMode::manual); });
    layout->addWidget(manual);
    auto* automatic =
        modeTile(AppIcon::schedule, AppColors::deepOrange, QStringLiteral("Automatic Stock Out"),
                 QStringLiteral("Returns in stock automatically at a set time"),
                 QStringLiteral("autoTile"), m_panel);
    // The signal carries the mode alone. A listener that needs the time reads nextStockTime()
    // while the sheet still exists, as open() does.
    connect(automatic, &QPushButton::clicked, this,
            [this] { emit chosen(StockOutMode::autoRestock); });
    layout->addWidget(automatic);

    auto* schedule = new QPushButton(m_panel);
    schedule->setObjectName(QStringLiteral("scheduleRow"));
    schedule->setCursor(Qt::PointingHandCursor);
    schedule->setMinimumHeight(56);
    schedule->setStyleSheet(QStringLiteral("QPushButton#scheduleRow { background: %1; border: "
                                           "1px solid %2; border-radius: 12px; }")
                                .arg(AppStyle::rgba(AppColors::deepOrange, 14),
                                     AppStyle::rgba(AppColors::deepOrange, 90)));
    auto* scheduleLayout = new QHBoxLayout(schedule);
    scheduleLayout->setContentsMargins(14, 8, 14, 8);
    auto* scheduleTexts = new QVBoxLayout;
    scheduleTexts->setSpacing(2);
    scheduleTexts->addWidget(AppStyle::label(QStringLiteral("Auto restock time"),
                                             MyFont::regular(12, AppColors::muted), schedule));
    // Kept in a member because pickDateTime() rewrites its text after a pick.
    m_timeLabel = AppStyle::label(formatTime(m_nextStockTime),
                                  MyFont::semiBold(AppColors::navy, 15), schedule);
    m_timeLabel->setObjectName(QStringLiteral("scheduleTime"));
    scheduleTexts->addWidget(m_timeLabel);
    scheduleLayout->addLayout(scheduleTexts, 1);
    auto* calendar = new QLabel(schedule);
    calendar->setPixmap(AppStyle::iconPixmap(AppIcon::calendarMonth, AppColors::deepOrange, 22));
    scheduleLayout->addWidget(calendar);
    // As in modeTile(), the children let the mouse through so that the entire row acts as one
    // button.
    for (auto* child : schedule->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    connect(schedule, &QPushButton::clicked, this, [this] { pickDateTime(); });
    layout->addWidget(schedule);
    auto* hint = AppStyle::label(QStringLiteral("Default: next day at 3:00 PM. Tap the schedule "
                                                "row to change before confirming Auto."),
                                 MyFont::regular(12, AppColors::muted), m_panel);
    hint->setObjectName(QStringLiteral("scheduleHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
}

// The pattern contains a middle dot, which takes two bytes in UTF-8; reading it as Latin-1 would
// show two characters in its place.
QString StockOutModeSheet::formatTime(const QDateTime& time) {
    return dates::formatDate(time, QString::fromUtf8(kTimePattern));
}

// The shared result starts empty and is filled only by a choice. If the route goes away for
// another reason, the caller gets none.
QCoro::Task<std::optional<StockOutModeResult>> StockOutModeSheet::open(DayPicker dayPicker,
                                                                       TimeOfDayPicker timePicker) {
    auto result = std::make_shared<std::optional<StockOutModeResult>>();
    ui::RouteSpec spec;
    spec.name = QString::fromLatin1(kRouteName);
    spec.kind = ui::RouteKind::dialog;
    // The lambda is not mutable, so its captured pickers are const and each sheet it builds
    // receives copies.
    spec.build = [result, dayPicker = std::move(dayPicker),
                  timePicker = std::move(timePicker)]() -> QWidget* {
        // The id is taken while this route is being built, so that close removes this route and
        // not whichever one happens to be on top later. The contains check makes a repeated close
        // do nothing.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* sheet = new StockOutModeSheet(AutoStockSchedule::defaultNextRestockLocal(), dayPicker,
                                            timePicker);
        const auto close = [route] {
            if (ui::Navigator::root().contains(route)) {
                ui::Navigator::root().removeRoute(route);
            }
        };
        // The sheet is also the context object, so the connection ends with it and the raw pointer
        // captured by the slot cannot outlive it.
        QObject::connect(sheet, &StockOutModeSheet::chosen, sheet,
                         [sheet, result, close](StockOutMode mode) {
                             // A manual choice carries no time, even if the user changed the
                             // schedule row first. An automatic one takes the time as it stands at
                             // the click.
                             if (mode == StockOutMode::manual) {
                                 *result = StockOutModeResult::manual();
                             } else {
                                 *result = StockOutModeResult{mode, sheet->nextStockTime()};
                             }
                             // The result must be stored before this, because removing the route
                             // is what lets the waiting coroutine go on and read it.
                             close();
                         });
        QObject::connect(sheet, &StockOutModeSheet::dismissed, sheet, close);
        return sheet;
    };
    auto shown = ui::Navigator::root().pushForResult(std::move(spec));
    // Waits until the route has finished. What the route itself returns is not used; the answer
    // comes from the shared result.
    co_await std::move(shown);
    co_return *result;
}

// Asks for a date and then a time, and changes the sheet only once both are given. Cancelling the
// second picker therefore also drops the new date: with Tuesday 15:00 set, picking Friday and then
// cancelling leaves Tuesday 15:00.
void StockOutModeSheet::pickDateTime() {
    // The sheet is passed as a parameter because a coroutine copies its parameters into its frame,
    // whereas captures would vanish with the temporary lambda. The QPointer turns null if the
    // sheet is deleted during a wait.
    runDetached(
        [](QPointer<StockOutModeSheet> sheet) -> QCoro::Task<void> {
            const QDateTime now = Clock::instance().now();
            const QDate initial = sheet->m_nextStockTime.date();
            // The selectable days run from today to the date 365 days ahead, both taken from one
            // reading of the clock.
            auto dayPick =
                sheet->m_dayPicker(initial, now.date(), now.addSecs(kPickerRangeSeconds).date());
            const auto day = co_await std::move(dayPick);
            // An empty day means the picker was cancelled, a null sheet that it was closed
            // meanwhile. Both must be checked after each wait, before the sheet is touched again.
            if (!day || !sheet) {
                co_return;
            }
            auto timePick = sheet->m_timePicker(sheet->m_nextStockTime.time());
            const auto time = co_await std::move(timePick);
            if (!time || !sheet) {
                co_return;
            }
            // Only hour and minute are taken, so a pick of 9:45:30 is stored as 9:45:00, matching
            // the label, which shows no seconds.
            sheet->m_nextStockTime = QDateTime(*day, QTime(time->hour(), time->minute()));
            sheet->m_timeLabel->setText(formatTime(sheet->m_nextStockTime));
        }(this),
        QStringLiteral("StockOutModeSheet"), QStringLiteral("Picking the restock time"));
}

void StockOutModeSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanel();
}

// Centres the panel on the bottom edge, at most 560 wide and nine tenths of the sheet high. In a
// 900 by 700 sheet with a preferred height of 420 it gets x = 170, y = 280, width 560 and height
// 420; in a 360 wide one it fills the width.
void StockOutModeSheet::placePanel() {
    const int width = std::min(this->width(), 560);
    const int height = std::min(m_panel->sizeHint().height(), this->height() * 9 / 10);
    m_panel->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}

void StockOutModeSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black at 138 of 255, a little over half opaque. The panel is a child widget and is painted
    // after this, so it stays undimmed.
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

// Presses on bare parts of the panel can also arrive here, passed up from the child, hence the
// geometry test. Accepting the event keeps it from travelling on to a parent.
void StockOutModeSheet::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        emit dismissed();
    }
}

} // namespace velmora
