/*
 * Shows a dimmed, host-filling widget with a panel on its bottom edge, and keeps that panel sized
 * to its content, the window and any height the user dragged it to. panelRect() computes the
 * target and placePanel() applies it; resizing, showing, dragging and layout changes in the
 * content, header or footer all lead to that pair. Closing runs through finish(), which removes
 * the route that was current when the sheet was constructed, so a sheet has to be built while its
 * own route is in front. showBottomSheet() arranges this by constructing the sheet inside the
 * route's build function.
 */
#include "platform/ui/bottom_sheet.h"

#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velmora::ui {

namespace {

constexpr int kRiseMs = 180;
constexpr int kPanelRadius = 16;
constexpr int kSideMargin = 20;

// The close button: the "close" symbol (two crossed strokes) in a round hover area.
class SheetCloseButton : public QAbstractButton {
public:
    explicit SheetCloseButton(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("sheetCloseButton"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        setFixedSize(36, 36);
        setAttribute(Qt::WA_Hover, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            // The hover disc is black at alpha 18 of 255, and twice as strong while pressed.
            painter.setBrush(QColor(0, 0, 0, isDown() ? 36 : 18));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        QPen pen(QColor(0x45, 0x5A, 0x64), 2.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        constexpr qreal half = 6.0;
        painter.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
        painter.drawLine(c + QPointF(half, -half), c + QPointF(-half, half));
    }
};

// Height a widget wants at a given width, or 0 for null. Wrapping content answers through
// height-for-width; otherwise the larger of the two size hints is used, so a minimum above the
// preferred height is not cut off.
int heightFor(QWidget* widget, int width) {
    if (!widget) {
        return 0;
    }
    if (widget->hasHeightForWidth()) {
        return widget->heightForWidth(width);
    }
    if (QLayout* layout = widget->layout(); layout && layout->hasHeightForWidth()) {
        return layout->totalHeightForWidth(width);
    }
    return widget->sizeHint().expandedTo(widget->minimumSizeHint()).height();
}

} // namespace

BottomSheet::BottomSheet(QWidget* content, BottomSheetOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_route(Navigator::root().currentRouteId())
    , m_panel(new QFrame(this))
    , m_panelLayout(new QVBoxLayout(m_panel))
    , m_scroll(new QScrollArea(m_panel))
    , m_content(content ? content : new QWidget) {
    // The initial share counts only for a draggable sheet. Otherwise m_heightFraction stays
    // negative and panelRect() uses the content's height.
    if (m_options.draggable && m_options.initialHeightFraction > 0.0) {
        m_heightFraction = m_options.initialHeightFraction;
    }
    setObjectName(QStringLiteral("bottomSheet"));
    setProperty(NavigatorHost::kDialogFillsHost, true);
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("bottomSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("QFrame#bottomSheetPanel { background: white;"
                                          " border-top-left-radius: %1px;"
                                          " border-top-right-radius: %1px; }")
                               .arg(kPanelRadius));
    m_panelLayout->setContentsMargins(0, 8, 0, 0);
    m_panelLayout->setSpacing(0);

    auto* handle = new QFrame(m_panel);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("QFrame#sheetHandle { background: #CFD8DC;"
                                         " border-radius: 2px; }"));
    m_panelLayout->addWidget(handle, 0, Qt::AlignHCenter);
    if (m_options.draggable) {
        handle->setCursor(Qt::SizeVerCursor);
    }

    if (!m_options.title.isEmpty() || m_options.closeButton) {
        auto* header = new QHBoxLayout;
        header->setContentsMargins(kSideMargin, 6, 10, 4);
        header->setSpacing(8);
        if (!m_options.title.isEmpty()) {
            m_title = new QLabel(m_options.title, m_panel);
            m_title->setObjectName(QStringLiteral("sheetTitle"));
            // Keeps markup characters in a title visible as typed instead of being read as rich
            // text.
            m_title->setTextFormat(Qt::PlainText);
            m_title->setWordWrap(true);
            m_title->setStyleSheet(
                QStringLiteral("QLabel#sheetTitle { font-size: 18px; font-weight: 700;"
                               " color: #1F2937; }"));
            if (m_options.draggable) {
                m_title->setCursor(Qt::SizeVerCursor);
            }
            header->addWidget(m_title, 1);
        } else {
            // Takes the title's place so that the close button still sits at the right edge.
            header->addStretch(1);
        }
        if (m_options.closeButton) {
            m_close = new SheetCloseButton(m_panel);
            connect(m_close, &QAbstractButton::clicked, this, [this] { dismiss(); });
            header->addWidget(m_close, 0, Qt::AlignTop);
        }
        m_panelLayout->addLayout(header);
    }

    m_scroll->setObjectName(QStringLiteral("sheetScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets its text wrap; with the horizontal bar
    // off there is no sideways scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#sheetScroll { background: transparent; }"
                                           "QScrollArea#sheetScroll > QWidget > QWidget"
                                           " { background: transparent; }"
                                           // A slim bar without arrow buttons.
                                           "QScrollBar:vertical { width: 8px; margin: 2px;"
                                           " background: transparent; }"
                                           "QScrollBar::handle:vertical { background: #CFD8DC;"
                                           " border-radius: 2px; min-height: 28px; }"
                                           "QScrollBar::add-line:vertical,"
                                           " QScrollBar::sub-line:vertical { height: 0px; }"
                                           "QScrollBar::add-page:vertical,"
                                           " QScrollBar::sub-page:vertical { background: none; }"));
    m_content->setParent(m_scroll);
    m_scroll->setWidget(m_content);
    // The stretch gives the scroll area the spare height when the panel is taller than its
    // content, while the other parts keep their own height.
    m_panelLayout->addWidget(m_scroll, 1);
    // The content's own layout changes (rows added) change the panel's height.
    m_content->installEventFilter(this);
    // A message shown while the sheet is open stands above it rather than over its buttons.
    MessageBar::keepClear(m_panel);
}

// Climbs the parent chain, starting with the widget itself, so a sheet passed in is its own
// answer. Null gives nullptr.
BottomSheet* BottomSheet::of(QWidget* inside) {
    for (QWidget* w = inside; w != nullptr; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<BottomSheet*>(w)) {
            return sheet;
        }
    }
    return nullptr;
}

void BottomSheet::setContent(QWidget* content) {
    // takeWidget() hands ownership back, so the old content has to be deleted here. Deletion is
    // deferred because the call may come from a handler inside that content.
    QWidget* previous = m_scroll->takeWidget();
    if (previous) {
        previous->removeEventFilter(this);
        previous->deleteLater();
    }
    // A null content becomes an empty widget, so that m_content can be used without a check.
    m_content = content ? content : new QWidget;
    m_scroll->setWidget(m_content);
    m_content->installEventFilter(this);
    placePanel();
}

void BottomSheet::setHeader(QWidget* header) {
    if (m_header) {
        m_header->deleteLater();
    }
    m_header = header;
    if (header) {
        header->setParent(m_panel);
        // Inserting at the scroll area's index pushes that area down by one and puts the header
        // directly above it.
        m_panelLayout->insertWidget(m_panelLayout->indexOf(m_scroll), header);
        header->installEventFilter(this);
        // A child added to a sheet already on screen stays hidden until shown, and panelRect()
        // leaves hidden parts out, so this has to come before placePanel().
        header->show();
    }
    placePanel();
}

void BottomSheet::setFooter(QWidget* footer) {
    if (m_footer) {
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer) {
        footer->setParent(m_panel);
        // Appended last, which puts it under the scroll area and outside what scrolls.
        m_panelLayout->addWidget(footer);
        footer->installEventFilter(this);
        footer->show();
    }
    placePanel();
}

void BottomSheet::finish(const QVariant& result) {
    // The route may already be gone, or m_route may belong to another widget: a sheet built on its
    // own recorded whichever page was current then. Comparing the route's widget with this sheet
    // keeps that page from being removed.
    if (m_route != 0 && Navigator::root().contains(m_route) &&
        Navigator::root().widgetOf(m_route) == this) {
        Navigator::root().removeRoute(m_route, result);
    }
}

void BottomSheet::dismiss() {
    // Emitted first, so listeners run before the route is removed.
    emit closeRequested();
    finish();
}

// Adds up the height of the layout's items at the panel's width, replaces it by the dragged share
// if there is one, and clamps the outcome. In an 800 by 600 window with default options and tall
// content, the width is 640, x is 80 and the height is capped at 540, so the panel's top is at 60.
QRect BottomSheet::panelRect() const {
    const int width = std::min(this->width(), m_options.maxWidth);
    const int inner =
        width - m_panelLayout->contentsMargins().left() - m_panelLayout->contentsMargins().right();
    int natural =
        m_panelLayout->contentsMargins().top() + m_panelLayout->contentsMargins().bottom();
    for (int i = 0; i < m_panelLayout->count(); ++i) {
        QLayoutItem* item = m_panelLayout->itemAt(i);
        if (item->widget() == m_scroll) {
            const int scrollbar = m_scroll->verticalScrollBar()->sizeHint().width();
            // A vertical scroll bar narrows the content, and wrapped text may then need more
            // lines. Taking the larger of both heights leaves enough room whether or not the bar
            // shows.
            natural +=
                std::max(heightFor(m_content, inner), heightFor(m_content, inner - scrollbar));
        } else if (item->widget() && item->widget()->isHidden()) {
            // isHidden() rather than !isVisible(): before the sheet itself is shown no part is
            // visible, yet those not hidden must count.
            continue;
        } else {
            natural +=
                item->hasHeightForWidth() ? item->heightForWidth(inner) : item->sizeHint().height();
        }
        if (i > 0) {
            natural += m_panelLayout->spacing();
        }
    }
    if (m_heightFraction >= 0.0) {
        // The share replaces the content's height altogether: 0.72 of a 600 high window gives 432,
        // however short the content is.
        natural = static_cast<int>(std::lround(height() * m_heightFraction));
    }
    const int h = std::clamp(natural, leastHeight(), mostHeight());
    return QRect((this->width() - width) / 2, height() - h, width, h);
}

// The share is held between 0.1 and 1.0, so the panel neither vanishes nor outgrows the window.
int BottomSheet::mostHeight() const {
    return static_cast<int>(height() * std::clamp(m_options.maxHeightFraction, 0.1, 1.0));
}

// The minimum share is capped by the maximum one, because std::clamp needs its lower bound not to
// exceed the upper. A minimum of 0.95 with a maximum of 0.9 yields 540 of 600 for both.
int BottomSheet::leastHeight() const {
    const double most = std::clamp(m_options.maxHeightFraction, 0.1, 1.0);
    return static_cast<int>(height() * std::clamp(m_options.minHeightFraction, 0.0, most));
}

void BottomSheet::placePanel() {
    const QRect target = panelRect();
    // While the panel rises, the animation owns its vertical position. Only the animation's end is
    // moved, and x, width and height are applied at once, so a resize or late layout does not make
    // the panel jump.
    if (m_rise && m_rise->state() == QAbstractAnimation::Running) {
        m_rise->setEndValue(target.top());
        m_panel->setGeometry(target.x(), m_panel->y(), target.width(), target.height());
        return;
    }
    m_panel->setGeometry(target);
}

void BottomSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanel();
}

void BottomSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placePanel();
    // The rise plays on the first show only; a sheet that is hidden and shown again appears in
    // place.
    if (m_risen) {
        return;
    }
    m_risen = true;
    const QRect target = panelRect();
    // Starts with its top on the window's bottom edge, just out of view.
    m_panel->move(target.x(), height());
    m_rise = new QVariantAnimation(this);
    m_rise->setDuration(kRiseMs);
    m_rise->setEasingCurve(QEasingCurve::OutCubic);
    m_rise->setStartValue(height());
    m_rise->setEndValue(target.top());
    connect(m_rise, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& y) { m_panel->move(m_panel->x(), y.toInt()); });
    // Settles the panel on the full target rectangle, measured again at the end.
    connect(m_rise, &QVariantAnimation::finished, this, [this] { placePanel(); });
    m_rise->start();
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black at 138 of 255 darkens what lies beneath by a little over half.
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
    // Accepted in every case, so a press on the dimmed area does not travel on to a parent widget.
    event->accept();
    const QPoint at = event->position().toPoint();
    // Presses on the panel's handle or heading (which do not take them themselves) arrive
    // here: above the scrolled content they grab the panel.
    if (m_options.draggable && event->button() == Qt::LeftButton && height() > 0 &&
        m_panel->geometry().contains(at) &&
        m_panel->mapFrom(this, at).y() < m_scroll->geometry().top()) {
        // The grab distance must be measured on a panel at rest. Stopping early does not emit
        // finished(), so the panel is placed by hand.
        if (m_rise && m_rise->state() == QAbstractAnimation::Running) {
            m_rise->stop();
            placePanel();
        }
        // Keeping this distance fixed holds the grabbed point under the pointer instead of making
        // the panel's top edge jump to it.
        m_dragGrab = at.y() - m_panel->y();
        return;
    }
    if (m_options.dismissOnTapOutside &&
        !m_panel->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
}

void BottomSheet::mouseMoveEvent(QMouseEvent* event) {
    // Set only by a press that grabbed the panel, so plain pointer moves do not resize it.
    if (!m_dragGrab) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // With a 600 high window and the panel's top at 168, a press at 190 stores 22. Moving to 90
    // gives a top of 68 and thus a height of 532.
    const int top = event->position().toPoint().y() - *m_dragGrab;
    const int h = std::clamp(height() - top, leastHeight(), mostHeight());
    // Kept as a share rather than in pixels, so a later window resize scales the panel along. The
    // press handler refuses a window without height, which would make this a division by zero.
    m_heightFraction = static_cast<double>(h) / height();
    placePanel();
}

void BottomSheet::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button does not end the drag.
    if (!m_dragGrab || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The panel stays at the height it was let go at.
    event->accept();
    m_dragGrab.reset();
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_options.closeOnEscape) {
        event->accept();
        dismiss();
        return;
    }
    // Keys the sheet does not use stay in the sheet: they never reach the page underneath.
    event->accept();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    // A LayoutRequest arrives after a child's layout was invalidated, for instance by a new row;
    // Show and Hide matter because hidden parts take no height. The event is only observed here
    // and still goes on to the child.
    if ((watched == m_content || watched == m_header || watched == m_footer) &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show ||
         event->type() == QEvent::Hide)) {
        placePanel();
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<QVariant> showBottomSheet(std::function<void(BottomSheet*)> fill,
                                      BottomSheetOptions options) {
    RouteSpec spec;
    spec.name = options.name;
    spec.kind = RouteKind::dialog;
    spec.barrierDismissible = options.dismissOnTapOutside;
    // The lambda owns fill and its own copy of the options, so building does not depend on this
    // function's locals.
    spec.build = [fill = std::move(fill), options]() -> QWidget* {
        // Starts with placeholder content; fill() can then replace it through setContent() and add
        // a header or footer.
        auto* sheet = new BottomSheet(nullptr, options);
        if (fill) {
            fill(sheet);
        }
        return sheet;
    };
    co_return co_await Navigator::root().pushForResult(std::move(spec));
}

} // namespace velmora::ui
