#include "platform/ui/navigator_host.h"

#include "platform/ui/navigator.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>

namespace velmora::ui {

namespace {

// The first enabled, editable text field of a dialog in focus order, or the dialog itself.
QWidget* firstTextField(QWidget* dialog) {
    for (QWidget* w = dialog->nextInFocusChain(); w != nullptr && w != dialog;
         w = w->nextInFocusChain()) {
        if (!dialog->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(dialog)) {
            continue;
        }
        if (auto* line = qobject_cast<QLineEdit*>(w); line != nullptr && !line->isReadOnly()) {
            return w;
        }
        if (auto* text = qobject_cast<QPlainTextEdit*>(w); text != nullptr && !text->isReadOnly()) {
            return w;
        }
        if (auto* rich = qobject_cast<QTextEdit*>(w); rich != nullptr && !rich->isReadOnly()) {
            return w;
        }
    }
    return dialog;
}

// The dimming layer under one dialog; the dialog sits centred on it.
class DialogBarrier : public QWidget {
public:
    DialogBarrier(QWidget* parent, Navigator* navigator, QWidget* dialog)
        : QWidget(parent)
        , m_navigator(navigator)
        , m_dialog(dialog) {
        dialog->setParent(this);
        dialog->show();
    }

    QWidget* dialog() const { return m_dialog.data(); }

    void centreDialog() {
        if (!m_dialog) {
            return;
        }
        if (fillsHost()) {
            m_dialog->setGeometry(rect());
            return;
        }
        // The dialog's own limits (a fixed width, say) come first, so that the size placed is
        // the size it keeps and the dialog stays centred.
        QSize size = m_dialog->sizeHint()
                         .expandedTo(m_dialog->minimumSizeHint())
                         .expandedTo(m_dialog->minimumSize())
                         .boundedTo(m_dialog->maximumSize());
        if (m_dialog->hasHeightForWidth()) {
            size.setHeight(m_dialog->heightForWidth(size.width()));
        }
        // A tall dialog grows to nine tenths of the window's height at most.
        const QSize room(width() - 32, std::min(height() - 32, height() * 9 / 10));
        size = size.boundedTo(room).expandedTo(QSize(0, 0));
        m_dialog->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (fillsHost()) {
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 138));
    }
    void resizeEvent(QResizeEvent*) override { centreDialog(); }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (m_dialog && !m_dialog->geometry().contains(event->position().toPoint())) {
            m_navigator->dismissDialog(m_dialog);
        }
    }

private:
    bool fillsHost() const {
        return m_dialog && m_dialog->property(NavigatorHost::kDialogFillsHost).toBool();
    }

    Navigator* m_navigator;
    QPointer<QWidget> m_dialog;
};

} // namespace

NavigatorHost::NavigatorHost(Navigator* navigator, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator ? navigator : &Navigator::root())
    , m_pages(new QStackedWidget(this))
    , m_dialogLayer(nullptr)
    , m_messageLayer(this) {
    m_pages->setGeometry(rect());
    m_navigator->setHost(this);
}

NavigatorHost::~NavigatorHost() {
    if (m_navigator->host() == this) {
        m_navigator->setHost(nullptr);
    }
}

void NavigatorHost::addPage(QWidget* page) {
    if (m_pages->indexOf(page) < 0) {
        m_pages->addWidget(page);
    }
}

void NavigatorHost::addDialog(QWidget* dialog, bool barrierDismissible) {
    Q_UNUSED(barrierDismissible); // the navigator decides on a tap
    auto* barrier = new DialogBarrier(this, m_navigator, dialog);
    m_dialogs.append(barrier);
    barrier->setGeometry(rect());
    barrier->show();
    barrier->raise();
    barrier->centreDialog();
    // Moving the dialog into the host dropped the focus its builder gave a field: the first
    // editable text field takes it, else the card, so that keys never reach the page underneath.
    firstTextField(dialog)->setFocus(Qt::OtherFocusReason);
}

void NavigatorHost::removeRouteWidget(QWidget* widget) {
    if (m_pages->indexOf(widget) >= 0) {
        m_pages->removeWidget(widget);
        return;
    }
    for (auto it = m_dialogs.begin(); it != m_dialogs.end(); ++it) {
        auto* barrier = static_cast<DialogBarrier*>(it->data());
        if (barrier && barrier->dialog() == widget) {
            barrier->hide();
            // The navigator deletes the dialog; the barrier follows it.
            connect(widget, &QObject::destroyed, barrier, &QObject::deleteLater);
            m_dialogs.erase(it);
            return;
        }
    }
}

void NavigatorHost::showTopPage(QWidget* page) {
    if (page && m_pages->indexOf(page) >= 0) {
        m_pages->setCurrentWidget(page);
        page->show();
    }
}

QWidget* NavigatorHost::messageLayer() const {
    return m_messageLayer;
}

void NavigatorHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void NavigatorHost::layoutOverlays() {
    m_pages->setGeometry(rect());
    for (const auto& barrier : m_dialogs) {
        if (barrier) {
            barrier->setGeometry(rect());
        }
    }
}

} // namespace velmora::ui
