#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QPushButton;
class QWidget;

namespace velmora::ui {

enum class MessageBarPosition { bottom, top };

struct MessageBarOptions {
    // Optional first line, bold (weight 700); the message follows 4 px below it.
    QString title;
    QString message;
    int durationMs = 4000;
    MessageBarPosition position = MessageBarPosition::bottom;
    // Floating bars keep a margin around them; others span the window's width.
    bool floating = false;
    std::optional<QColor> background; // default dark grey #323232
    std::optional<QColor> foreground; // default white
    // Optional action button at the end of the bar.
    QString actionLabel;
    std::function<void()> onAction;
};

// The transient message bar: one at a time, a new one replaces the one showing at once. A tap on
// the bar outside its action button reaches the widget under it. Shown in
// the message layer of the current NavigatorHost (or the host set with setHost). Without a host
// (no window) show() writes the debug line "[MessageBar] <title>: <message>" (or
// "[MessageBar] <message>") and returns false. The duration runs on ui::Timer, so tests can
// drive it with a ManualClock.
class MessageBar {
public:
    static bool show(const MessageBarOptions& options);
    static bool showText(const QString& message, int durationMs = 4000);

    // Hides the bar showing now, if any.
    static void hideCurrent();
    // Hides the bar showing now and drops any pending one (sign-out).
    static void cancelAll();

    // The height a bar at the bottom of the window takes now, its margin included (0 while none
    // shows), so that a screen can keep its floating button above it.
    static int bottomInset();
    // Calls onChange with the new bottomInset() whenever it changes, for as long as context lives.
    static void watchBottomInset(QObject* context, std::function<void(int)> onChange);

    // Bars at the bottom stand above this widget (a bottom navigation, a send bar) while it is
    // visible in the window and lies in the lower half of the message layer, so that they never
    // cover it. For as long as the widget lives.
    static void keepClear(QWidget* widget);

    static bool hasHost();
    // Overrides where bars are shown (nullptr: the root navigator's host).
    static void setHost(QWidget* layer);

    // The bar showing now (nullptr when none); its labels carry the object names
    // "messageBarTitle" and "messageBarMessage".
    static QWidget* current();
    // The action button of the bar showing now (object name "messageBarAction"), or nullptr.
    static QPushButton* currentAction();
    static QString currentTitle();
    static QString currentMessage();
};

} // namespace velmora::ui
