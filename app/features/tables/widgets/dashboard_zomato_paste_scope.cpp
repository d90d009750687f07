/*
 * Turns two key combinations into calls of one callback, through a pair of shortcuts that belong
 * to the page and listen across its whole window.
 */
#include "app/features/tables/widgets/dashboard_zomato_paste_scope.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace velmora {

DashboardZomatoPasteScope::DashboardZomatoPasteScope(QWidget* page, std::function<void()> onPaste)
    : QObject(page) {
    const auto make = [&](const QKeySequence& keys, const char* name) {
        auto* shortcut = new QShortcut(keys, page);
        shortcut->setObjectName(QString::fromLatin1(name));
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        // Starts off, in step with m_enabled, so no key reaches onPaste before the first
        // setEnabled(true).
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, this, [onPaste] { onPaste(); });
        return shortcut;
    };
    m_control = make(QKeySequence(Qt::CTRL | Qt::Key_V), "zomatoPasteControl");
    m_meta = make(QKeySequence(Qt::META | Qt::Key_V), "zomatoPasteMeta");
}

void DashboardZomatoPasteScope::setEnabled(bool enabled) {
    m_enabled = enabled;
    m_control->setEnabled(enabled);
    m_meta->setEnabled(enabled);
}

} // namespace velmora
