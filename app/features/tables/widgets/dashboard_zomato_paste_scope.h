#pragma once

#include <QObject>

#include <functional>

class QShortcut;
class QWidget;

namespace velmora {

// The dashboard's paste keys: while enabled, Ctrl+V and Meta+V (with no other modifier) on the
// page call onPaste once per press and again with each key repeat; every other key passes on.
// The paste handler ignores calls while a paste is running.
class DashboardZomatoPasteScope : public QObject {
    Q_OBJECT

public:
    DashboardZomatoPasteScope(QWidget* page, std::function<void()> onPaste);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

private:
    bool m_enabled = false;
    QShortcut* m_control = nullptr;
    QShortcut* m_meta = nullptr;
};

} // namespace velmora
