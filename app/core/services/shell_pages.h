#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// The shell's tabs; a tab's page index is its position (dashboard 0, kitchen 1, settings 2).
enum class ShellTab { dashboard, kitchen, settings };

// The pages the shell shows. The features that own them register their page here when they
// register their services; a tab without a registered page gets a plain placeholder.
struct ShellPage {
    std::function<QWidget*()> build;
    // Told whenever the page becomes the selected tab or stops being it.
    std::function<void(QWidget* page, bool active)> setActive;
};

class ShellPages {
public:
    static void setPage(ShellTab tab, ShellPage page);
    static std::optional<ShellPage> page(ShellTab tab);
    // Work to start (without waiting) each time a shell opens, e.g. retrying queued clean-ups.
    static void addOpenHook(QString name, std::function<void()> hook);
    static void runOpenHooks();
    static void resetForTesting();
};

} // namespace velmora
