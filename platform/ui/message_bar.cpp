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

namespace velmora::ui {

namespace {

const QColor kDefaultBackground(0x32, 0x32, 0x32);
const QColor kDefaultForeground(0xFF, 0xFF, 0xFF);
constexpr int kFloatingMargin = 16;
constexpr int kMaxFloatingWidth = 720;

class MessageBarWidget;
// After a bar took its place again (the window resized): tells its new height when it is current.
void barPlaced(const MessageBarWidget* bar);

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
            auto* action = new QPushButton(options.actionLabel, this);
            action->setObjectName(QStringLiteral("messageBarAction"));
            action->setCursor(Qt::PointingHandCursor);
            QObject::connect(action, &QPushButton::clicked, this, [onAction = options.onAction] {
                MessageBar::hideCurrent();
                if (onAction) {
                    onAction();
                }
            });
            row->addWidget(action, 0, Qt::AlignVCenter);
        }
        layer->installEventFilter(this);
        place();
    }

    QString title() const { return m_title ? m_title->text() : QString(); }
    QString message() const { return m_message->text(); }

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
                          : m_layer->height() - height - margin;
        setGeometry(x, y, width, height);
        raise();
    }

    int bottomInset() const {
        if (m_options.position != MessageBarPosition::bottom) {
            return 0;
        }
        return height() + (m_options.floating ? kFloatingMargin : 0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_layer && event->type() == QEvent::Resize) {
            place();
            barPlaced(this);
        } else if (watched == m_layer && event->type() == QEvent::ChildAdded) {
            raise();
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    QWidget* m_layer;
    MessageBarOptions m_options;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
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
};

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
    const QList<InsetWatcher> watchers = s.insetWatchers;
    for (const auto& watcher : watchers) {
        if (watcher.context) {
            watcher.onChange(inset);
        }
    }
}

void barPlaced(const MessageBarWidget* bar) {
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
    hideCurrent();
    auto& s = state();
    auto* bar = new MessageBarWidget(target, options);
    s.current = bar;
    bar->show();
    bar->place();
    setBottomInset(bar->bottomInset());
    QPointer<MessageBarWidget> shown = bar;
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
        s.current.clear();
        bar->hide();
        bar->deleteLater();
    }
    setBottomInset(0);
}

void MessageBar::cancelAll() {
    hideCurrent();
}

int MessageBar::bottomInset() {
    return state().bottomInset;
}

void MessageBar::watchBottomInset(QObject* context, std::function<void(int)> onChange) {
    if (context && onChange) {
        state().insetWatchers.append({context, std::move(onChange)});
    }
}

bool MessageBar::hasHost() {
    return layer() != nullptr;
}

void MessageBar::setHost(QWidget* host) {
    state().hostOverride = host;
}

QWidget* MessageBar::current() {
    return state().current.data();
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
