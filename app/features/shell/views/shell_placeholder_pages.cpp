#include "app/features/shell/views/shell_placeholder_pages.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/repositories/user_repository.h"
#include "app/core/services/app_tab_settings.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/activity_log/views/activity_log_page.h"
#include "app/features/menu_setup/views/add_category_page.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "app/features/shell/views/bottom_navigation_view.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The rows of the settings hub that open screens already built: "Menu", the activity log and
// the screens other features registered, all for admins.
void addAdminRows(QVBoxLayout* layout, QWidget* page) {
    const auto* session = ui::Registry::tryFind<RestaurantSession>();
    if (!session || !session->profile.value() || !session->profile.value()->isAdmin()) {
        return;
    }
    const auto addRow = [&](const QString& objectName, const QString& title,
                            const QString& subtitle, std::function<void()> open) {
        auto* row = new QPushButton(QStringLiteral("%1\n%2").arg(title, subtitle), page);
        row->setObjectName(objectName);
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedWidth(320);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: white; "
                                          "border: 1px solid #E2E6EC; border-radius: 8px; "
                                          "padding: 10px 14px; %1 }")
                               .arg(MyFont::semiBold(AppColors::navy, 14).styleSheet()));
        QObject::connect(row, &QPushButton::clicked, page, std::move(open));
        layout->addWidget(row);
    };
    addRow(QStringLiteral("menuRow"), QStringLiteral("Menu"),
           QStringLiteral("Categories and menu items"), [] { AddCategoryPage::open(); });
    addRow(QStringLiteral("activityLogRow"), QStringLiteral("Activity Log"),
           QStringLiteral("Audit trail of deletes and key actions"),
           [] { ui::Navigator::root().push(ActivityLogPage::route()); });
    if (auto open = ShellPages::settingsScreen(QString::fromLatin1(settingsScreenBillHistory))) {
        addRow(QStringLiteral("billHistoryRow"), QStringLiteral("Bill History"),
               QStringLiteral("Bills of a period: reprint, edit, delete"), std::move(open));
    }
    if (auto open = ShellPages::settingsScreen(QString::fromLatin1(settingsScreenImageKit))) {
        addRow(QStringLiteral("imageKitRow"), QStringLiteral("Zomato / ImageKit"),
               QStringLiteral("Screenshot uploads for delivery orders"), std::move(open));
    }
    layout->addSpacing(16);
}

QWidget* titleBar(const QString& title, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("placeholderTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(
        QStringLiteral("#placeholderTitleBar { background: %1; }").arg(AppColors::navy.name()));
    bar->setFixedHeight(56);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 0, 16, 0);
    auto* label = new QLabel(title, bar);
    label->setStyleSheet(MyFont::bold(Qt::white, 20).styleSheet());
    layout->addWidget(label);
    layout->addStretch();
    if (auto* session = ui::Registry::tryFind<RestaurantSession>()) {
        if (const auto& restaurant = session->currentRestaurant.value()) {
            auto* name = new QLabel(restaurant->name, bar);
            name->setStyleSheet(MyFont::semiBold(QColor(255, 255, 255, 200), 14).styleSheet());
            layout->addWidget(name);
        }
    }
    return bar;
}

void addTabModeChoice(QVBoxLayout* layout, QWidget* page) {
    auto* heading = new QLabel(QStringLiteral("Navigation tabs"), page);
    heading->setStyleSheet(MyFont::bold(AppColors::navy, 16).styleSheet());
    layout->addWidget(heading);
    auto* group = new QButtonGroup(page);
    const std::pair<AppTabMode, QString> choices[] = {
        {AppTabMode::dashboardAndKitchen, QStringLiteral("Dashboard and Kitchen")},
        {AppTabMode::dashboardOnly, QStringLiteral("Dashboard only")},
        {AppTabMode::kitchenOnly, QStringLiteral("Kitchen only")},
    };
    for (const auto& [mode, label] : choices) {
        auto* radio = new QRadioButton(label, page);
        radio->setObjectName(QStringLiteral("tabMode_") + appTabModeName(mode));
        radio->setStyleSheet(MyFont::regular(14, AppColors::navy).styleSheet());
        radio->setChecked(AppTabSettings::mode().value() == mode);
        group->addButton(radio);
        layout->addWidget(radio);
        QObject::connect(radio, &QRadioButton::toggled, page, [mode](bool on) {
            if (!on) {
                return;
            }
            runDetached(
                [](AppTabMode chosen) -> QCoro::Task<void> {
                    co_await AppTabSettings::setMode(chosen);
                    if (ui::Registry::isRegistered<ShellController>()) {
                        ui::Registry::find<ShellController>().syncAppTabMode(chosen);
                    }
                }(mode),
                QStringLiteral("Settings"));
        });
    }
}

} // namespace

QWidget* makePlaceholderPage(ShellTab tab) {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("placeholder_") + shellTabLabel(tab));
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                            .arg(page->objectName(), AppColors::background.name()));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(titleBar(shellTabLabel(tab), page));
    auto* body = new QWidget(page);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    outer->addWidget(body, 1);

    if (tab == ShellTab::settings) {
        addAdminRows(layout, page);
        addTabModeChoice(layout, page);
        layout->addSpacing(16);
        auto* signOut = new QPushButton(QStringLiteral("Sign Out"), page);
        signOut->setObjectName(QStringLiteral("signOutButton"));
        signOut->setCursor(Qt::PointingHandCursor);
        signOut->setFixedWidth(160);
        signOut->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: "
                           "none; border-radius: 8px; padding: 10px; %2 }")
                .arg(AppColors::error.name(), MyFont::semiBold(Qt::white, 14).styleSheet()));
        QObject::connect(signOut, &QPushButton::clicked, page, [] {
            runDetached(
                []() -> QCoro::Task<void> {
                    if (co_await AuthNavigation::confirmLogout()) {
                        co_await ui::Registry::find<UserRepository>().signOut();
                    }
                }(),
                QStringLiteral("Settings"));
        });
        layout->addWidget(signOut);
    } else {
        auto* note = new QLabel(tab == ShellTab::dashboard
                                    ? QStringLiteral("Open orders of the restaurant appear here.")
                                    : QStringLiteral("Orders sent to the kitchen appear here."),
                                page);
        note->setStyleSheet(MyFont::regular(15, QColor(0x55, 0x5F, 0x6D)).styleSheet());
        layout->addWidget(note);
    }
    layout->addStretch();
    return page;
}

} // namespace velmora
