#pragma once

#include "app/core/services/shell_pages.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QToolButton;
class QHBoxLayout;

namespace velmora::ui {
class BusyOverlay;
}

namespace velmora {

class ShellController;

// The shell: the three pages (dashboard, kitchen, settings), all built and kept for as long as
// the shell exists, the selected one shown, and a bottom bar with the tabs the device's tab mode
// allows. While a restaurant switch runs, a translucent busy layer covers the pages (the bar
// stays usable).
class BottomNavigationView : public QWidget {
    Q_OBJECT

public:
    explicit BottomNavigationView(QWidget* parent = nullptr);

    QWidget* page(ShellTab tab) const { return m_pages.value(static_cast<int>(tab)); }
    QWidget* currentPage() const;
    QList<QToolButton*> barButtons() const { return m_buttons; }
    ui::BusyOverlay* busyOverlay() const { return m_overlay; }

private:
    void rebuildBar();
    void render();

    ShellController& m_controller;
    QStackedWidget* m_stack;
    QList<QWidget*> m_pages;
    QList<std::optional<ShellPage>> m_pageSpecs;
    QList<bool> m_active;
    QWidget* m_bar;
    QHBoxLayout* m_barLayout;
    QList<QToolButton*> m_buttons;
    ui::BusyOverlay* m_overlay;
};

QString shellTabLabel(ShellTab tab);

} // namespace velmora
