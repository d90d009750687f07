/*
 * Keeps three process-wide registries behind static functions: tab pages, named open hooks and
 * settings screens. Features fill them, and later calls look an entry up or run the hooks.
 * Registering under a tab, name or key already in use replaces the earlier entry.
 */
#include "app/core/services/shell_pages.h"

#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

#include <QList>
#include <QMap>
#include <QPair>

namespace velmora {

namespace {

// Built at first use, so registration works whatever the order in which static objects are
// initialised.
QMap<int, ShellPage>& pages() {
    static QMap<int, ShellPage> map;
    return map;
}

QList<QPair<QString, std::function<void()>>>& openHooks() {
    static QList<QPair<QString, std::function<void()>>> hooks;
    return hooks;
}

QMap<QString, std::function<void()>>& settingsScreens() {
    static QMap<QString, std::function<void()>> map;
    return map;
}

} // namespace

void ShellPages::setPage(ShellTab tab, ShellPage page) {
    pages().insert(static_cast<int>(tab), std::move(page));
}

std::optional<ShellPage> ShellPages::page(ShellTab tab) {
    const auto it = pages().constFind(static_cast<int>(tab));
    if (it == pages().constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void ShellPages::addOpenHook(QString name, std::function<void()> hook) {
    // A replaced hook keeps its place in the list: after adding A, B and then A again, the new A
    // still runs before B.
    for (auto& entry : openHooks()) {
        if (entry.first == name) {
            entry.second = std::move(hook);
            return;
        }
    }
    openHooks().append({std::move(name), std::move(hook)});
}

void ShellPages::runOpenHooks() {
    // A hook must not add a new one from here, since growing the list would invalidate this loop.
    for (const auto& [name, hook] : openHooks()) {
        // Each hook has its own try block, so one that throws is logged and the rest still run.
        try {
            hook();
        } catch (...) {
            debugLog(QStringLiteral("ShellPages"),
                     name + QStringLiteral(" failed: ") + currentErrorMessage());
        }
    }
}

void ShellPages::setSettingsScreen(const QString& key, std::function<void()> open) {
    settingsScreens().insert(key, std::move(open));
}

std::function<void()> ShellPages::settingsScreen(const QString& key) {
    // An unknown key gives an empty function, so test the result before calling it.
    return settingsScreens().value(key);
}

void ShellPages::resetForTesting() {
    pages().clear();
    settingsScreens().clear();
    openHooks().clear();
}

} // namespace velmora
