/*
 * Builds the shell's page stack and bottom bar and keeps both in step with ShellController. A tap
 * on a bar button only calls changeTab(); the controller's currentIndex then triggers render(),
 * which moves the stack, restyles the buttons and tells pages that they became active or inactive.
 * A change of the tab mode goes through rebuildBar(), which replaces the buttons and ends in
 * render(). Pages, specs and active flags are parallel lists indexed by the ShellTab value, while
 * the buttons are indexed by position among the visible tabs.
 */
#include "app/features/shell/views/bottom_navigation_view.h"

#include "app/core/services/menu_sync_coordinator.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "app/features/shell/views/shell_placeholder_pages.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

AppIcon tabIcon(ShellTab tab) {
    switch (tab) {
    case ShellTab::dashboard:
        return AppIcon::dashboard;
    case ShellTab::kitchen:
        return AppIcon::soupKitchen;
    case ShellTab::settings:
        break;
    }
    // Settings leaves the switch by break, so a value outside the enumerators gets the same icon
    // and no path ends without a return.
    return AppIcon::settings;
}

} // namespace

QString shellTabLabel(ShellTab tab) {
    switch (tab) {
    case ShellTab::dashboard:
        return QStringLiteral("Dashboard");
    case ShellTab::kitchen:
        return QStringLiteral("Kitchen");
    case ShellTab::settings:
        break;
    }
    return QStringLiteral("Settings");
}

BottomNavigationView::BottomNavigationView(QWidget* parent)
    : QWidget(parent)
    , m_controller(ui::Registry::find<ShellController>())
    , m_stack(new QStackedWidget(this))
    , m_bar(new QWidget(this))
    , m_barLayout(new QHBoxLayout(m_bar))
    , m_overlay(nullptr) {
    setObjectName(QStringLiteral("BottomNavigationView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_bar);

    // The order must match the numeric ShellTab values, because render() hands the enum value to
    // the stack as an index and page() looks up m_pages the same way. Tabs that the current mode
    // hides get their page here too.
    for (ShellTab tab : {ShellTab::dashboard, ShellTab::kitchen, ShellTab::settings}) {
        auto spec = ShellPages::page(tab);
        QWidget* page = (spec && spec->build) ? spec->build() : makePlaceholderPage(tab);
        m_stack->addWidget(page);
        m_pages.append(page);
        m_pageSpecs.append(spec);
        // Starting from false makes the first render() report just the shown page as active; the
        // other pages hear nothing, as nothing changed for them.
        m_active.append(false);
    }

    m_bar->setObjectName(QStringLiteral("shellBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground, true);
    m_bar->setStyleSheet(
        QStringLiteral("#shellBar { background: %1; }").arg(AppColors::navy.name()));
    m_bar->setFixedHeight(64);
    ui::MessageBar::keepClear(m_bar);
    m_barLayout->setContentsMargins(0, 4, 0, 4);
    m_barLayout->setSpacing(0);

    m_overlay = new ui::BusyOverlay(m_stack, QColor(0xF5, 0xF6, 0xFA, 0x88), AppColors::accent);

    // Must come after m_overlay is created, since callNow runs the callback during bind() with the
    // present value.
    if (auto* session = ui::Registry::tryFind<RestaurantSession>()) {
        session->isSwitching.bind(
            this, [this](bool busy) { m_overlay->setBusy(busy); },
            ui::Observable<bool>::Initial::callNow);
    }
    m_controller.appTabMode.bind(this, [this](AppTabMode) { rebuildBar(); });
    m_controller.currentIndex.bind(this, [this](int) { render(); });
    rebuildBar();

    if (auto* coordinator = ui::Registry::tryFind<MenuSyncCoordinator>()) {
        runDetached(coordinator->start(), QStringLiteral("BottomNavigationView"));
    }
    // Runs last, so that the hooks find the pages, the bar and the first render() in place.
    ShellPages::runOpenHooks();
}

QWidget* BottomNavigationView::currentPage() const {
    return m_stack->currentWidget();
}

void BottomNavigationView::rebuildBar() {
    for (auto* button : m_buttons) {
        m_barLayout->removeWidget(button);
        // deleteLater() keeps the old button alive until the event loop runs again, so one whose
        // click is still being handled is not destroyed under its own signal.
        button->deleteLater();
    }
    m_buttons.clear();
    const auto tabs = m_controller.visibleTabs();
    for (int i = 0; i < tabs.size(); ++i) {
        auto* button = new QToolButton(m_bar);
        button->setObjectName(QStringLiteral("tab_") + shellTabLabel(tabs[i]));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setProperty("shellTab", static_cast<int>(tabs[i]));
        // Captures the position and not the tab, because changeTab() counts among the visible
        // tabs.
        connect(button, &QToolButton::clicked, this, [this, i] { m_controller.changeTab(i); });
        m_barLayout->addWidget(button);
        m_buttons.append(button);
    }
    render();
}

void BottomNavigationView::render() {
    const auto tabs = m_controller.visibleTabs();
    // Keeps the highlight in range if the index still belongs to a longer tab list: with two
    // visible tabs an index of 2 selects position 1. Needs at least one visible tab, as std::clamp
    // wants its lower bound no greater than its upper.
    const int selected =
        std::clamp(m_controller.currentIndex.value(), 0, static_cast<int>(tabs.size()) - 1);
    for (int i = 0; i < m_buttons.size() && i < tabs.size(); ++i) {
        const bool on = i == selected;
        auto* button = m_buttons[i];
        button->setChecked(on);
        button->setText(shellTabLabel(tabs[i]));
        const QColor color = on ? AppColors::accent : QColor(255, 255, 255, 138);
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; color: "
                           "rgba(%1,%2,%3,%4); font-family: '%5'; font-size: 11px; } ")
                .arg(color.red())
                .arg(color.green())
                .arg(color.blue())
                .arg(color.alpha())
                .arg(MyFont::kSemiBoldFamily));
        const int iconSize = on ? 26 : 24;
        button->setIcon(AppStyle::icon(tabIcon(tabs[i]), color, iconSize));
        button->setIconSize(QSize(iconSize, iconSize));
    }
    // The stack holds the hidden tabs' pages too, so the bar position cannot be used here: with
    // only dashboard and settings visible, settings would be position 1 in the bar but the third
    // page of the stack.
    const int stackIndex = m_controller.stackIndex();
    m_stack->setCurrentIndex(stackIndex);
    for (int i = 0; i < m_pages.size(); ++i) {
        const bool active = i == stackIndex;
        if (m_active[i] != active) {
            // Stored before setActive runs, so a render() started from inside that callback does
            // not report the same change twice.
            m_active[i] = active;
            const auto& spec = m_pageSpecs[i];
            if (spec && spec->setActive) {
                spec->setActive(m_pages[i], active);
            }
        }
    }
}

} // namespace velmora
