#pragma once

#include <QString>

#include <functional>

namespace velmora {

// A message bar raised from anywhere, e.g. after the screen that asked for it has closed.
class AppMessenger {
public:
    static constexpr int kDefaultDurationMs = 3000;

    // Replaces the bar showing now by a floating two-line bar: the title in bold (weight 700)
    // and, 4 px below, the message. With no window to show it in, writes the debug line
    // "[AppMessenger] <title>: <message>" instead.
    static void show(const QString& title, const QString& message,
                     int durationMs = kDefaultDurationMs);
    // The same bar with an action button at its end ("Open"), which runs onAction.
    static void show(const QString& title, const QString& message, int durationMs,
                     const QString& actionLabel, std::function<void()> onAction);
};

} // namespace velmora
