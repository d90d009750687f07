/*
 * Shows one short message at a time over a layer widget, with an optional title and action button.
 * MessageBar::show() finds the layer, hides the previous bar, builds and places the new one,
 * publishes its bottom inset and starts the timer that hides it. One shared state object holds the
 * current bar, the timer, the inset, its watchers and the widgets to keep clear of. When the layer
 * resizes or a kept-clear widget changes, event filters place the bar again and the watchers get
 * the new inset.
 */
#include "platform/ui/message_bar.h"

#include "platform/common/debug_log.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/timer.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui {

namespace {

const QColor kDefaultBackground(0x32, 0x32, 0x32);
const QColor kDefaultForeground(0xFF, 0xFF, 0xFF);
constexpr int kFloatingMargin = 16;
constexpr int kMaxFloatingWidth = 720;

class MessageBarWidget;
// After a bar took its place again (the window resized): tells its new height when it is current.
void barPlaced(const MessageBarWidget* bar);
// The lowest y in the layer that a bottom bar may reach: above every visible widget registered
// with MessageBar::keepClear that overlaps the span [left, right) of the layer.
int clearBottom(QWidget* layer, int left, int right);

// The bar and its optional button are both children of the layer, so hiding, raising and deleting
// have to be done for each of them.
class MessageBarWidget : public QFrame {
public:
    MessageBarWidget(QWidget* layer, const MessageBarOptions& options)
        : QFrame(layer)
        , m_layer(layer)
        , m_options(options) {
        setObjectName(QStringLiteral("messageBar"));
        const QColor background = options.background.value_or(kDefaultBackground);
        const QColor foreground = options.foreground.value_or(kDefaultForeground);
        setStyleSheet(QStringLiteral("QFrame#messageBar { background: %1; border-radius: %2px; }"
                                     "QLabel { color: %3; background: transparent; }"
                                     "QPushButton { color: %3; background: transparent;"
                                     " border: none; font-weight: 700; padding: 4px 8px; }")
                          .arg(background.name(QColor::HexArgb))
                          .arg(options.floating ? 6 : 0)
                          .arg(foreground.name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 8, 12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        if (!options.title.isEmpty()) {
            m_title = new QLabel(options.title, this);
            m_title->setObjectName(QStringLiteral("messageBarTitle"));
            QFont font = m_title->font();
            font.setWeight(QFont::Bold);
            m_title->setFont(font);
            m_title->setWordWrap(true);
            texts->addWidget(m_title);
        }
        m_message = new QLabel(options.message, this);
        m_message->setObjectName(QStringLiteral("messageBarMessage"));
        m_message->setWordWrap(true);
        texts->addWidget(m_message);
        row->addLayout(texts, 1);
        if (!options.actionLabel.isEmpty()) {
            // The button is the layer's child over a place kept for it in the bar: the bar itself
            // lets every tap through to what is under it, and only the button takes one.
            m_action = new QPushButton(options.actionLabel, layer);
            m_action->setObjectName(QStringLiteral("messageBarAction"));
            m_action->setCursor(Qt::PointingHandCursor);
            // Not being a descendant of the bar, the button doesn't inherit its style sheet and
            // gets a copy. This comes before the slot is sized, since sizeHint() depends on the
            // padding and font weight set there.
            m_action->setStyleSheet(styleSheet());
            // The bar is hidden before onAction runs, so a bar that onAction itself shows stays
            // up. hideCurrent() defers the deletion, so the button is still alive while its own
            // signal is handled.
            QObject::connect(m_action, &QPushButton::clicked, this, [onAction = options.onAction] {
                MessageBar::hideCurrent();
                if (onAction) {
                    onAction();
                }
            });
            m_actionSlot = new QWidget(this);
            m_actionSlot->setFixedSize(m_action->sizeHint());
            row->addWidget(m_actionSlot, 0, Qt::AlignVCenter);
        }
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        layer->installEventFilter(this);
        place();
    }

    // The QPointer is null if the layer destroyed the button first, and deleting null does
    // nothing.
    ~MessageBarWidget() override { delete m_action.data(); }

    QString title() const { return m_title ? m_title->text() : QString(); }
    QPushButton* action() const { return m_action.data(); }
    QString message() const { return m_message->text(); }

    // Computes the rectangle from the layer's present size. Floating in a 1000 px wide layer, the
    // bar gets min(968, 720) = 720 px at x = 140; in a 600 px one, 568 px at x = 16. With
    // clearBottom() at 344, a floating bar 60 px high starts at y = 344 - 60 - 16 = 268.
    void place() {
        const int available = m_layer->width();
        int width = available;
        int x = 0;
        if (m_options.floating) {
            width = std::min(available - 2 * kFloatingMargin, kMaxFloatingWidth);
            x = (available - width) / 2;
        }
        width = std::max(width, 120);
        const int height = std::max(heightForWidth(width), sizeHint().height());
        const int margin = m_options.floating ? kFloatingMargin : 0;
        const int y = m_options.position == MessageBarPosition::top
                          ? margin
                          : clearBottom(m_layer, x, x + width) - height - margin;
        setGeometry(x, y, width, height);
        raise();
        if (m_action) {
            // The slot gets its position from the bar's layout, which may not have run since
            // setGeometry(); without this the button could land at an old place.
            layout()->activate();
            m_action->setGeometry(
                QRect(m_actionSlot->mapTo(m_layer, QPoint(0, 0)), m_actionSlot->size()));
            m_action->show();
            m_action->raise();
        }
    }

    // Includes the margin and whatever the bar stands above: y = 268 in a 400 px high layer gives
    // 132.
    int bottomInset() const {
        if (m_options.position != MessageBarPosition::bottom) {
            return 0;
        }
        return m_layer->height() - y();
    }

    void setVisibleWithAction(bool visible) {
        setVisible(visible);
        if (m_action) {
            m_action->setVisible(visible);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_layer && event->type() == QEvent::Resize) {
            place();
            barPlaced(this);
        } else if (watched == m_layer && event->type() == QEvent::ChildAdded) {
            raise();
            if (m_action) {
                m_action->raise();
            }
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    QWidget* m_layer;
    MessageBarOptions m_options;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QPointer<QPushButton> m_action;
    QWidget* m_actionSlot = nullptr;
};

// Moves the bar showing now when a widget it keeps clear of moves, resizes, shows or hides.
class KeepClearWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct InsetWatcher {
    QPointer<QObject> context;
    std::function<void(int)> onChange;
};

struct State {
    QPointer<QWidget> hostOverride;
    QPointer<MessageBarWidget> current;
    TimerHandle timer;
    int bottomInset = 0;
    QList<InsetWatcher> insetWatchers;
    QList<QPointer<QWidget>> keepClear;
    KeepClearWatcher* keepClearWatcher = nullptr;
};

// Allocated once and never deleted, so its members are not torn down with the static objects at
// exit.
State& state() {
    static State* s = new State;
    return *s;
}

void setBottomInset(int inset) {
    auto& s = state();
    if (s.bottomInset == inset) {
        return;
    }
    s.bottomInset = inset;
    s.insetWatchers.removeIf([](const InsetWatcher& watcher) { return !watcher.context; });
    // The loop runs over a copy because a callback may register another watcher and change the
    // list. Each context is checked again since an earlier callback may have destroyed it.
    const QList<InsetWatcher> watchers = s.insetWatchers;
    for (const auto& watcher : watchers) {
        if (watcher.context) {
            watcher.onChange(inset);
        }
    }
}

int clearBottom(QWidget* layer, int left, int right) {
    int bottom = layer->height();
    auto& list = state().keepClear;
    list.removeIf([](const QPointer<QWidget>& widget) { return widget.isNull(); });
    QWidget* window = layer->window();
    for (const auto& widget : list) {
        if (!widget->isVisible() || widget->window() != window) {
            continue;
        }
        const QPoint topLeft = layer->mapFrom(window, widget->mapTo(window, QPoint(0, 0)));
        const QRect area(topLeft, widget->size());
        // area.right() is the last pixel inside while right is one past the span, hence the
        // different comparisons. A widget that ends above the layer's middle is skipped; in a 400
        // px high layer, a 56 px tab bar at y = 344 ends at 399 and counts.
        if (area.right() < left || area.left() >= right || area.bottom() < layer->height() / 2) {
            continue;
        }
        // The smallest top wins: 344 and then 300 leaves 300, and a top above the layer gives 0.
        bottom = std::clamp(area.top(), 0, bottom);
    }
    return bottom;
}

// A hide event arrives with isVisible() already false, so clearBottom() leaves the widget out and
// the bar moves down. The event is passed on, not consumed.
bool KeepClearWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (auto bar = state().current) {
            bar->place();
            barPlaced(bar);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void barPlaced(const MessageBarWidget* bar) {
    // A replaced bar still filters the layer's events until its deferred deletion; without this
    // check a resize would let it overwrite the current bar's inset.
    if (state().current == bar) {
        setBottomInset(bar->bottomInset());
    }
}

QWidget* layer() {
    auto& s = state();
    if (s.hostOverride) {
        return s.hostOverride.data();
    }
    if (NavigatorHost* host = Navigator::root().host()) {
        return host->messageLayer();
    }
    return nullptr;
}

} // namespace

bool MessageBar::show(const MessageBarOptions& options) {
    QWidget* target = layer();
    if (!target) {
        debugLog(QStringLiteral("MessageBar"),
                 options.title.isEmpty() ? options.message
                                         : options.title + QStringLiteral(": ") + options.message);
        return false;
    }
    // When a bottom bar is replaced, watchers hear 0 from this call and then the new bar's inset.
    hideCurrent();
    auto& s = state();
    auto* bar = new MessageBarWidget(target, options);
    s.current = bar;
    bar->show();
    bar->place();
    setBottomInset(bar->bottomInset());
    QPointer<MessageBarWidget> shown = bar;
    // A negative duration counts as 0. The callback checks that its own bar is still current, so
    // it can't hide a successor.
    s.timer = Timer::singleShot(std::max(options.durationMs, 0), [shown] {
        if (shown && state().current == shown) {
            hideCurrent();
        }
    });
    return true;
}

bool MessageBar::showText(const QString& message, int durationMs) {
    MessageBarOptions options;
    options.message = message;
    options.durationMs = durationMs;
    return show(options);
}

void MessageBar::hideCurrent() {
    auto& s = state();
    s.timer.cancel();
    if (auto bar = s.current) {
        // Cleared before hiding, so that events set off by it find no current bar to place.
        // Deletion is deferred because the call may come from a click on the bar's own button.
        s.current.clear();
        bar->setVisibleWithAction(false);
        bar->deleteLater();
    }
    // Runs even without a bar: one destroyed along with its layer leaves its inset behind until
    // this resets it.
    setBottomInset(0);
}

void MessageBar::cancelAll() {
    hideCurrent();
}

int MessageBar::bottomInset() {
    return state().bottomInset;
}

// Registering doesn't call onChange; the first call comes with the next change, so a caller that
// needs the present value reads bottomInset(). A null context or an empty callback is ignored.
void MessageBar::watchBottomInset(QObject* context, std::function<void(int)> onChange) {
    if (context && onChange) {
        state().insetWatchers.append({context, std::move(onChange)});
    }
}

void MessageBar::keepClear(QWidget* widget) {
    auto& s = state();
    // Registering a widget twice changes nothing, so it stays in the list once.
    if (!widget || s.keepClear.contains(widget)) {
        return;
    }
    if (!s.keepClearWatcher) {
        s.keepClearWatcher = new KeepClearWatcher;
    }
    s.keepClear.append(widget);
    widget->installEventFilter(s.keepClearWatcher);
    if (auto bar = s.current) {
        bar->place();
        barPlaced(bar);
    }
}

bool MessageBar::hasHost() {
    return layer() != nullptr;
}

void MessageBar::setHost(QWidget* host) {
    // A bar already showing stays in its layer; the new host counts from the next show().
    state().hostOverride = host;
}

QWidget* MessageBar::current() {
    return state().current.data();
}

QPushButton* MessageBar::currentAction() {
    auto bar = state().current;
    return bar ? bar->action() : nullptr;
}

QString MessageBar::currentTitle() {
    auto bar = state().current;
    return bar ? bar->title() : QString();
}

QString MessageBar::currentMessage() {
    auto bar = state().current;
    return bar ? bar->message() : QString();
}

} // namespace velmora::ui
