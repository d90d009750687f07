/*
 * Shows how much of an item is still unserved across tables: a pulsing badge with the count, and a
 * bottom sheet listing the entries, where rows can be ticked and served. The sheet body keeps a
 * flat list of entries plus the indices of the ticked rows, and rebuild() draws everything anew
 * from these after each change. Serving suspends a coroutine, during which taps and cancelling are
 * ignored so the indices stay valid. The outer sheet paints the backdrop, places the panel
 * whenever the body reports a rebuild, and closes its route on request.
 */
#include "app/features/kitchen/widgets/kitchen_cross_table_pending_sheet.h"

#include "app/features/kitchen/controllers/kitchen_serve_report.h"
#include "app/features/kitchen/utils/kitchen_theme.h"
#include "app/features/kitchen/widgets/kitchen_widget_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

const QColor kSelectedRow{0xE8, 0xF5, 0xE9};
const QColor kServeGreen{0x2E, 0x7D, 0x32};
const QColor kBadgeBlue{0x34, 0x98, 0xDB};
// Width of the tick column: a tick label of 20 plus the row spacing of 8. The header and the
// remarks are indented by the same amount to line up with the row text.
constexpr int kTickWidth = 28;

QLabel* text(const QString& value, const ui::TextStyle& style, QWidget* parent,
             const char* name = nullptr) {
    QLabel* label = AppStyle::label(value, style, parent);
    if (name != nullptr) {
        label->setObjectName(QLatin1String(name));
    }
    return label;
}

// One pulse for every badge: a board holds hundreds of them, and an animation each would keep
// the event loop busy. It steps about 15 times a second (enough for a slow pulse), repaints only
// the badges on screen, and runs while badges exist.
class BadgePulse : public QObject {
public:
    static constexpr int kStepMs = 66;

    // Created on first use as a child of the application. The QPointer turns null when the
    // application deletes it, and without an application the result is null, so callers must check
    // it; a badge may be destroyed that late.
    static BadgePulse* instance() {
        static QPointer<BadgePulse> pulse;
        if (!pulse && qApp) {
            pulse = new BadgePulse(qApp);
        }
        return pulse.data();
    }
    void add(KitchenCrossTablePendingBadge* badge) {
        m_badges.insert(badge);
        if (!m_timer.isActive()) {
            // The clock starts with the first badge only. Badges added later join the running
            // pulse and stay in step with the others.
            m_clock.start();
            m_timer.start();
        }
    }
    void remove(KitchenCrossTablePendingBadge* badge) {
        m_badges.remove(badge);
        // The last badge to go stops the timer, so an empty board causes no wake-ups.
        if (m_badges.isEmpty()) {
            m_timer.stop();
        }
    }

private:
    explicit BadgePulse(QObject* parent)
        : QObject(parent) {
        m_timer.setInterval(kStepMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
    }
    void step() {
        // Up to the full scale and back in two pulse lengths, eased in and out.
        const qint64 period = 2 * KitchenCrossTablePendingBadge::kPulseMs;
        const qreal phase = static_cast<qreal>(m_clock.elapsed() % period) / period;
        // A triangle from 0 up to 1 and back. A quarter of the way through the period the phase is
        // 0.25 and the rise 0.5, which the easing leaves at 0.5, so the badge is halfway to full
        // scale; at 0.75 it is there again on its way down.
        const qreal rise = phase < 0.5 ? phase * 2 : (1 - phase) * 2;
        const qreal scale = 1.0 + (KitchenCrossTablePendingBadge::kPulseScale - 1.0) *
                                      QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(rise);
        for (KitchenCrossTablePendingBadge* badge : std::as_const(m_badges)) {
            // A badge scrolled out of view still counts as visible to Qt, but its visible region
            // is empty. A skipped badge keeps its last scale and takes the common one at the next
            // step after it appears.
            if (badge->isVisible() && !badge->visibleRegion().isEmpty()) {
                badge->setPulse(scale);
            }
        }
    }

    // Plain pointers that are not owned: a badge must be removed before it is gone, which its
    // destructor sees to.
    QSet<KitchenCrossTablePendingBadge*> m_badges;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The badge's number font and its metrics, made once (a board paints hundreds of badges) and
// kept to the end of the process, past the application's font caches.
const QFont& badgeFont() {
    static const QFont* font = new QFont(MyFont::bold(Qt::white, 12).font());
    return *font;
}

const QFontMetrics& badgeMetrics() {
    static const QFontMetrics* metrics = new QFontMetrics(badgeFont());
    return *metrics;
}

} // namespace

// ---- badge ----

KitchenCrossTablePendingBadge::KitchenCrossTablePendingBadge(int count, QWidget* parent)
    : QWidget(parent)
    , m_count(count) {
    setObjectName(QStringLiteral("crossTablePendingBadge"));
    setCursor(Qt::PointingHandCursor);
    // m_count already holds this value, so the call finds no change in length; it is made for the
    // tooltip and the colour.
    setCount(count);
    if (BadgePulse* pulse = BadgePulse::instance()) {
        pulse->add(this);
    }
}

void KitchenCrossTablePendingBadge::setCount(int count) {
    // Compares the number of digits, in either direction: 9 to 10 asks the layout for a new size,
    // 12 to 15 only repaints.
    const bool wider = QString::number(count).size() != QString::number(m_count).size();
    m_count = count;
    setToolTip(QStringLiteral("Pending on %1 tables — tap to view").arg(count));
    // The header colour of the count, shaded towards blue.
    const QColor base = KitchenTheme::headerForOrderKey(QString::number(count));
    // One third of the header colour and two thirds of the blue, per channel. A red of 255 gives
    // (255 + 2 * 52) / 3 = 119.
    m_colour =
        QColor((base.red() + 2 * kBadgeBlue.red()) / 3, (base.green() + 2 * kBadgeBlue.green()) / 3,
               (base.blue() + 2 * kBadgeBlue.blue()) / 3);
    if (wider) {
        updateGeometry();
    }
    update();
}

KitchenCrossTablePendingBadge::~KitchenCrossTablePendingBadge() {
    if (BadgePulse* pulse = BadgePulse::instance()) {
        // step() would otherwise call into a destroyed badge.
        pulse->remove(this);
    }
}

void KitchenCrossTablePendingBadge::setPulse(qreal scale) {
    m_pulse = scale;
    update();
}

QSize KitchenCrossTablePendingBadge::sizeHint() const {
    // The chip is the number plus 14, but at least 22 wide: an advance of 7 gives 21 and is raised
    // to 22, an advance of 16 gives 30. paintEvent() uses the same formula, and the two must stay
    // alike or the chip will not fit the widget.
    const int width = std::max(22, badgeMetrics().horizontalAdvance(QString::number(m_count)) + 14);
    // Room for the pulse and the shadow.
    return {static_cast<int>(width * kPulseScale) + 4, static_cast<int>(20 * kPulseScale) + 4};
}

void KitchenCrossTablePendingBadge::paintEvent(QPaintEvent*) {
    // A board shows hundreds of badges, all pulsing together: each look (number, colour, size,
    // pulse step) is drawn once into a picture and then only copied.
    const qreal ratio = devicePixelRatioF();
    // The scale is rounded to hundredths so that nearby values share a picture: 1.074 becomes step
    // 7.
    const int step = qRound((m_pulse - 1.0) * 100);
    // Whatever affects the drawing has to be part of this key, or a badge would be given the
    // picture of a different one.
    const QString key = QStringLiteral("%1|%2|%3x%4|%5|%6")
                            .arg(m_count)
                            .arg(m_colour.rgba())
                            .arg(width())
                            .arg(height())
                            .arg(step)
                            .arg(ratio);
    // One table for all badges. It is never deleted, so its pixmaps are not destroyed during the
    // static clean-up at exit.
    static QHash<QString, QPixmap>* looks = new QHash<QString, QPixmap>;
    auto found = looks->constFind(key);
    if (found == looks->cend()) {
        // Bounds the memory: a full table is dropped as a whole, and the looks still in use are
        // drawn again as they come up.
        if (looks->size() >= 512) {
            looks->clear();
        }
        // The picture is sized in device pixels, while the ratio set on it lets the drawing below
        // use widget coordinates. At a ratio of 2 a badge of 40 by 24 gets 80 by 48 pixels.
        QPixmap picture(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString count = QString::number(m_count);
        const qreal w = std::max(22, badgeMetrics().horizontalAdvance(count) + 14);
        const qreal h = 20;
        // Taken from the rounded step and not from m_pulse, so the picture matches its key
        // whichever badge drew it.
        const qreal scale = 1.0 + step / 100.0;
        // With the origin at the centre the chip grows evenly on all sides.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        const QRectF chip(-w / 2, -h / 2, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(chip.translated(0, 1.5), 10, 10);
        painter.setBrush(m_colour);
        painter.setPen(QPen(Qt::white, 1.2));
        painter.drawRoundedRect(chip, 10, 10);
        painter.setFont(badgeFont());
        painter.setPen(Qt::white);
        painter.drawText(chip, Qt::AlignCenter, count);
        // Painting has to be finished before the picture is copied into the table.
        painter.end();
        found = looks->insert(key, picture);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, *found);
}

void KitchenCrossTablePendingBadge::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) {
        emit tapped();
    }
}

// ---- sheet body ----

KitchenCrossTablePendingSheetBody::KitchenCrossTablePendingSheetBody(
    KitchenRelativeTime formatRelativeTime, QList<KitchenCrossTablePendingSummary> variantGroups,
    KitchenCrossTablePendingSummary summary, QWidget* parent)
    : QWidget(parent)
    , m_formatRelativeTime(std::move(formatRelativeTime))
    , m_summary(std::move(summary)) {
    setObjectName(QStringLiteral("crossTablePendingSheet"));
    // Without variant groups the one summary serves as the only group. It is read from the member
    // because the parameter has been moved from, and the reference keeps the temporary list alive
    // until the constructor ends.
    const QList<KitchenCrossTablePendingSummary>& sources =
        variantGroups.isEmpty() ? QList<KitchenCrossTablePendingSummary>{m_summary} : variantGroups;
    // Flattens the groups into one list in which the rows of a group stay next to each other; the
    // headings in rebuild() depend on that.
    for (const auto& group : sources) {
        for (const auto& entry : group.entries) {
            m_entries.append(SheetEntry{group.displayName, entry});
        }
    }
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(20, 10, 20, 16);
    m_content->setSpacing(8);
    // Nobody can be connected to rebuilt() yet, so the signal from this first run goes unheard;
    // the sheet places its panel when it is resized.
    rebuild();
}

KitchenCrossTablePendingSheetBody::~KitchenCrossTablePendingSheetBody() = default;

bool KitchenCrossTablePendingSheetBody::hasMultipleVariantGroups() const {
    if (m_entries.size() < 2) {
        return false;
    }
    // Comparing with the first name is enough: if no entry differs from it, they are all the same.
    return std::any_of(m_entries.begin(), m_entries.end(), [this](const SheetEntry& e) {
        return e.displayName != m_entries.first().displayName;
    });
}

int KitchenCrossTablePendingSheetBody::selectedQty() const {
    int sum = 0;
    // The selected rows are indices into m_entries, so both lists have to change together, as they
    // do after serving.
    for (int row : m_selectedRows) {
        sum += m_entries[row].entry.qty;
    }
    return sum;
}

int KitchenCrossTablePendingSheetBody::totalQty() const {
    int sum = 0;
    for (const SheetEntry& e : m_entries) {
        sum += e.entry.qty;
    }
    return sum;
}

// The first tap starts selecting and ticks that row; later taps tick or untick. Ticking rows 2 and
// 4 and then tapping both again empties the selection and ends the mode. Taps are ignored while
// serving and when the index is out of range.
void KitchenCrossTablePendingSheetBody::onRowTap(int row) {
    if (m_isServing || row < 0 || row >= m_entries.size()) {
        return;
    }
    if (!m_isSelecting) {
        m_isSelecting = true;
        m_selectedRows = {row};
    } else if (m_selectedRows.contains(row)) {
        m_selectedRows.removeAll(row);
        if (m_selectedRows.isEmpty()) {
            m_isSelecting = false;
        }
    } else {
        m_selectedRows.append(row);
    }
    // This removes the very row whose tap handler is running, which works because rebuild() defers
    // the deletion.
    rebuild();
}

void KitchenCrossTablePendingSheetBody::cancelSelection() {
    // serveSelected() reads the selection again after its wait, so it must not be emptied in
    // between.
    if (m_isServing) {
        return;
    }
    m_isSelecting = false;
    m_selectedRows.clear();
    rebuild();
}

QCoro::Task<void> KitchenCrossTablePendingSheetBody::serveSelected() {
    // Also stops a second run while the first is still waiting.
    if (m_selectedRows.isEmpty() || m_isServing) {
        co_return;
    }
    QList<TableItemKey> keys;
    for (int row : m_selectedRows) {
        keys.append(m_entries[row].entry.itemKeys);
    }
    if (keys.isEmpty()) {
        co_return;
    }
    // Set before the rebuild and the wait, so the serve button gives way to the spinner and taps
    // are refused from here on.
    m_isServing = true;
    rebuild();
    // The sheet can be closed while the serving is under way. The watch is taken before suspending
    // and tested first thing afterwards; once the body is gone no member may be touched.
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    auto serve = tryServeKitchenLines(keys);
    const KitchenServeResult result = co_await std::move(serve);
    if (!alive) {
        co_return;
    }
    // Cleared before the rebuilds below, so that the buttons come back whatever the result was.
    m_isServing = false;
    reportKitchenServe(result);
    // Nothing was served: the entries and the selection stay as they were, ready for another try.
    if (!result.outcome || !result.outcome->anyServed()) {
        rebuild();
        co_return;
    }
    const KitchenServeOutcome& outcome = *result.outcome;
    // The rows of the orders that were written go; the rows of orders that changed since the
    // sheet opened stay selected, and the cook is told.
    QList<SheetEntry> kept;
    QList<int> stillSelected;
    // Moves the selection to the new positions. With rows 0 to 3, rows 1 and 3 ticked and only the
    // order of row 1 served, rows 0, 2 and 3 are kept and the old row 3 is selected as row 2.
    for (int i = 0; i < m_entries.size(); ++i) {
        const bool selected = m_selectedRows.contains(i);
        if (selected && outcome.servedDocIds.contains(m_entries[i].entry.docId)) {
            continue;
        }
        if (selected) {
            // The size before the append is the index this entry is about to get.
            stillSelected.append(static_cast<int>(kept.size()));
        }
        kept.append(m_entries[i]);
    }
    m_entries = kept;
    m_selectedRows = stillSelected;
    m_isSelecting = !m_selectedRows.isEmpty();
    // With no entries left the sheet asks to be closed and is not drawn again.
    if (m_entries.isEmpty()) {
        emit closeRequested();
        co_return;
    }
    rebuild();
}

// Draws the whole body from m_entries, m_selectedRows and the two mode flags; no widget holds
// state of its own, so each change of these must end in a call to this method or in closing.
void KitchenCrossTablePendingSheetBody::rebuild() {
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // The deletion waits for the event loop, since the call may come from a click on one
            // of these widgets.
            widget->deleteLater();
        }
        delete item;
    }
    auto* handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("QFrame { background: #CFD8DC; border-radius: 2px; }"));
    m_content->addWidget(handle, 0, Qt::AlignHCenter);

    const bool multiple = hasMultipleVariantGroups();
    // With several variants the names appear as headings in the list, so a title on top is left
    // out.
    if (!multiple) {
        m_content->addWidget(
            text(m_summary.displayName, MyFont::bold(AppColors::ink, 18), this, "pendingTitle"));
    }
    m_content->addWidget(text(m_isSelecting
                                  ? QStringLiteral("Tap rows to select, then mark as served")
                                  : QStringLiteral("Unserved quantity across orders"),
                              MyFont::regular(13, AppColors::muted), this, "pendingHint"));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(m_isSelecting ? kTickWidth : 0, 4, 0, 0);
    header->addWidget(
        text(QStringLiteral("Qty × Table"), MyFont::semiBold(AppColors::muted, 12), this));
    header->addStretch(1);
    header->addWidget(text(QStringLiteral("Time"), MyFont::semiBold(AppColors::muted, 12), this));
    auto* headerWidget = new QWidget(this);
    headerWidget->setLayout(header);
    m_content->addWidget(headerWidget);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < m_entries.size(); ++i) {
        const SheetEntry& entry = m_entries[i];
        // Looks only at the row before; the test for row 0 comes first and keeps the index from
        // going below zero. A new variant gets a heading in place of the dividing line.
        const bool newVariant = i == 0 || entry.displayName != m_entries[i - 1].displayName;
        if (multiple && newVariant) {
            QLabel* heading =
                text(entry.displayName, MyFont::bold(AppColors::ink, 14), list, "pendingVariant");
            heading->setContentsMargins(0, i == 0 ? 4 : 12, 0, 4);
            rows->addWidget(heading);
        } else if (i > 0) {
            auto* line = new QFrame(list);
            line->setFixedHeight(1);
            line->setStyleSheet(
                QStringLiteral("QFrame { background: %1; }").arg(AppColors::divider.name()));
            rows->addWidget(line);
        }
        const bool selected = m_selectedRows.contains(i);
        auto* row = new KitchenTappableRow(list);
        row->setObjectName(QStringLiteral("pendingRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        row->setStyleSheet(
            QStringLiteral("QFrame#pendingRow { background: %1; border-radius: 8px; }")
                .arg(selected ? kSelectedRow.name() : QStringLiteral("transparent")));
        row->setCursor(Qt::PointingHandCursor);
        // Holding the index is enough because the rows are made again whenever the entries change.
        row->onTap = [this, i] { onRowTap(i); };
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(6, 8, 6, 8);
        column->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        if (m_isSelecting) {
            auto* tick = new QLabel(row);
            tick->setObjectName(QStringLiteral("pendingTick"));
            tick->setFixedWidth(kTickWidth - 8);
            tick->setPixmap(
                selected ? AppStyle::iconPixmap(AppIcon::checkCircle, kServeGreen, 20)
                         : AppStyle::iconPixmap(AppIcon::checkCircle, AppColors::divider, 20));
            line->addWidget(tick);
        }
        line->addWidget(
            text(QStringLiteral("%1 × %2").arg(entry.entry.qty).arg(entry.entry.tableName),
                 MyFont::semiBold(AppColors::bodyText, 15), row, "pendingRowText"),
            1);
        // The formatter is optional; without one an empty text goes on to the label function.
        const QString time =
            m_formatRelativeTime ? m_formatRelativeTime(entry.entry.addedAt) : QString();
        line->addWidget(text(KitchenCrossTablePendingIndex::formatTimeLabel(time),
                             MyFont::regular(12, AppColors::muted), row, "pendingRowTime"));
        column->addLayout(line);
        if (const auto remarks = entry.entry.remarksText()) {
            QLabel* note = text(QStringLiteral("* ") + *remarks,
                                MyFont::regular(12, AppColors::muted), row, "pendingRowRemarks");
            // Appended to the existing style so that the label keeps the font and colour it was
            // given.
            note->setStyleSheet(note->styleSheet() +
                                QStringLiteral("QLabel { font-style: italic; }"));
            note->setContentsMargins(m_isSelecting ? kTickWidth : 0, 0, 0, 0);
            column->addWidget(note);
        }
        rows->addWidget(row);
    }
    rows->addStretch(1);
    QScrollArea* scroll = kitchenWhiteScrollArea(list, QStringLiteral("pendingRows"), this);
    // A list 120 high asks for 120, one of 900 asks for 360 and scrolls.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 360));
    m_content->addWidget(scroll, 1);

    if (m_isSelecting) {
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("pendingCancel"));
        cancel->setIcon(AppStyle::icon(AppIcon::close, AppColors::muted, 18));
        cancel->setStyleSheet(AppStyle::textButton(AppColors::muted));
        // Stays in view while serving, but disabled, in line with the check in cancelSelection().
        cancel->setEnabled(!m_isServing);
        connect(cancel, &QPushButton::clicked, this, [this] { cancelSelection(); });
        actions->addWidget(cancel);
        if (m_isServing) {
            auto* spinner = new ui::Spinner(this, kServeGreen, 18);
            spinner->setObjectName(QStringLiteral("pendingServingSpinner"));
            actions->addWidget(spinner);
            actions->addWidget(text(QStringLiteral("Serving…"), MyFont::semiBold(kServeGreen, 13),
                                    this, "pendingServing"));
        } else {
            auto* serve = new QToolButton(this);
            serve->setObjectName(QStringLiteral("pendingServe"));
            serve->setIcon(AppStyle::icon(AppIcon::checkCircle, kServeGreen, 28));
            serve->setIconSize(QSize(28, 28));
            serve->setAutoRaise(true);
            serve->setCursor(Qt::PointingHandCursor);
            serve->setToolTip(m_selectedRows.isEmpty()
                                  ? QStringLiteral("Serve")
                                  : QStringLiteral("Serve (%1)").arg(m_selectedRows.size()));
            serve->setEnabled(!m_selectedRows.isEmpty());
            connect(serve, &QToolButton::clicked, this, [this] {
                // A click handler cannot wait for a coroutine, so the task is started detached,
                // with texts that name it.
                runDetached(serveSelected(), QStringLiteral("KitchenCrossTablePendingSheet"),
                            QStringLiteral("Serving pending items"));
            });
            actions->addWidget(serve);
        }
        auto* actionWidget = new QWidget(this);
        actionWidget->setLayout(actions);
        m_content->addWidget(actionWidget);
    }

    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("pendingFooter"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(
        QStringLiteral("QFrame#pendingFooter { background: %1; border-radius: 10px; }")
            .arg(AppColors::chip.name()));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 10, 14, 10);
    // The footer counts the ticked rows while there are some, and the whole list otherwise.
    const bool selectedTotal = m_isSelecting && !m_selectedRows.isEmpty();
    footerRow->addWidget(
        text(selectedTotal ? QStringLiteral("Selected pending") : QStringLiteral("Total pending"),
             MyFont::semiBold(AppColors::bodyText, 14), footer, "pendingTotalLabel"));
    footerRow->addStretch(1);
    footerRow->addWidget(text(QString::number(selectedTotal ? selectedQty() : totalQty()),
                              MyFont::bold(AppColors::ink, 16), footer, "pendingTotal"));
    m_content->addWidget(footer);
    // The height the body needs may have changed, so the sheet places its panel again.
    emit rebuilt();
}

// ---- sheet ----

QCoro::Task<void>
KitchenCrossTablePendingSheet::show(KitchenRelativeTime formatRelativeTime,
                                    QList<KitchenCrossTablePendingSummary> variantGroups,
                                    KitchenCrossTablePendingSummary summary) {
    ui::RouteSpec spec;
    spec.name = QLatin1String(kRouteName);
    spec.kind = ui::RouteKind::dialog;
    spec.build = [formatRelativeTime = std::move(formatRelativeTime),
                  variantGroups = std::move(variantGroups),
                  summary = std::move(summary)]() -> QWidget* {
        // Read during the build, when the sheet's own route is the current one, so that closing
        // hits this route and no other.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* body =
            new KitchenCrossTablePendingSheetBody(formatRelativeTime, variantGroups, summary);
        auto* sheet = new KitchenCrossTablePendingSheet(body, nullptr);
        const auto close = [route] {
            // Closing can be asked for more than once, for example by a press outside just as the
            // last row is served; only the first request finds the route.
            if (ui::Navigator::root().contains(route)) {
                ui::Navigator::root().removeRoute(route);
            }
        };
        QObject::connect(body, &KitchenCrossTablePendingSheetBody::closeRequested, sheet, close);
        QObject::connect(sheet, &KitchenCrossTablePendingSheet::dismissed, sheet, close);
        return sheet;
    };
    auto shown = ui::Navigator::root().pushForResult(std::move(spec));
    co_await std::move(shown);
}

KitchenCrossTablePendingSheet::KitchenCrossTablePendingSheet(
    KitchenCrossTablePendingSheetBody* body, QWidget* parent)
    : QWidget(parent)
    , m_panel(new QFrame(this))
    , m_body(body) {
    setObjectName(QStringLiteral("crossTablePendingSheetRoute"));
    // The sheet paints its own backdrop and positions its own panel, for which it needs the full
    // area of the host.
    setProperty(ui::NavigatorHost::kDialogFillsHost, true);
    m_panel->setObjectName(QStringLiteral("pendingSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("QFrame#pendingSheetPanel { background: white; "
                                          "border-top-left-radius: 16px; "
                                          "border-top-right-radius: 16px; }"));
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The body arrives without a parent; from here on it belongs to the panel and is destroyed
    // with it.
    body->setParent(m_panel);
    layout->addWidget(body);
    connect(body, &KitchenCrossTablePendingSheetBody::rebuilt, this, [this] { placePanel(); });
}

void KitchenCrossTablePendingSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanel();
}

// Centres the panel at the bottom edge, at most 640 wide and three quarters of the height. In a
// sheet of 1000 by 800 a tall body gets 640 by 600 at x 180, y 200, and a shorter one just the
// height it asks for.
void KitchenCrossTablePendingSheet::placePanel() {
    const int width = std::min(this->width(), 640);
    const int height = std::min(m_panel->sizeHint().height(), this->height() * 3 / 4);
    m_panel->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}

void KitchenCrossTablePendingSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void KitchenCrossTablePendingSheet::mousePressEvent(QMouseEvent* event) {
    // Accepting the event keeps the press from travelling on to the parent widget. Presses that
    // the panel's children leave unhandled arrive here too, hence the test against the panel's
    // geometry, which is in the same coordinates as the position.
    event->accept();
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        emit dismissed();
    }
}

} // namespace velmora
