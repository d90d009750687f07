/*
 * Covers a widget with a tinted layer that takes its mouse and key input, and draws a turning arc
 * in the middle. setBusy shows or hides the layer; the spinner follows through its own show and
 * hide events, so its timer runs only while the arc is visible. The layer also filters its
 * parent's events to keep the parent's size and, while busy, to stay above children added later.
 */
#include "platform/ui/busy_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::ui {

Spinner::Spinner(QWidget* parent, QColor color, int diameter)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(diameter)
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms make a full turn in 45 ticks, about 0.72 s.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void Spinner::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize Spinner::sizeHint() const {
    return QSize(m_diameter, m_diameter);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(3.0, m_diameter / 10.0);
    QPen pen(m_color, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // A pen is centred on its outline, so without this inset the widget's edge would clip the arc.
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // QPainter counts sixteenths of a degree, counter-clockwise; the minus sign turns the arc
    // clockwise, and 270 degrees leave a quarter open.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent*) {
    m_timer->start();
}

void Spinner::hideEvent(QHideEvent*) {
    m_timer->stop();
}

BusyOverlay::BusyOverlay(QWidget* covered, QColor background, QColor spinnerColor)
    : QWidget(covered)
    , m_background(background)
    , m_spinner(new Spinner(this, spinnerColor)) {
    setObjectName(QStringLiteral("busyOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    covered->installEventFilter(this);
    setGeometry(covered->rect());
    hide();
}

void BusyOverlay::setBusy(bool busy) {
    m_busy = busy;
    if (busy) {
        setGeometry(parentWidget()->rect());
        show();
        // Children added while idle lie above the hidden layer, since the filter raises it only
        // while busy.
        raise();
        // Keys go to the focused widget, so the focus has to leave the content below.
        setFocus();
    } else {
        hide();
    }
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded && m_busy) {
            raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BusyOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

bool BusyOverlay::event(QEvent* event) {
    // Taking KeyPress before QWidget::event sees it also stops Tab from moving the focus off the
    // layer.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        event->accept();
        return true; // the content under the layer takes no input
    default:
        return QWidget::event(event);
    }
}

} // namespace velmora::ui
