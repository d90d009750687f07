#include "app/features/super_admin/views/super_admin_home_view.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/services/restaurant_session.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

SuperAdminHomeView::SuperAdminHomeView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SuperAdminHomeView"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#SuperAdminHomeView { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("superAdminBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(
        QStringLiteral("#superAdminBar { background: %1; }").arg(AppColors::navy.name()));
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    auto* title = new QLabel(QStringLiteral("Super Admin"), bar);
    title->setStyleSheet(MyFont::bold(Qt::white, 20).styleSheet());
    barLayout->addWidget(title);
    barLayout->addStretch();
    auto* signOut = new QPushButton(QStringLiteral("Sign Out"), bar);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setCursor(Qt::PointingHandCursor);
    signOut->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: white; "
                                          "border: 1px solid white; border-radius: 6px; padding: "
                                          "6px 14px; %1 }")
                               .arg(MyFont::semiBold(Qt::white, 13).styleSheet()));
    connect(signOut, &QPushButton::clicked, this, [] {
        runDetached(AuthNavigation::confirmAndSignOut(), QStringLiteral("SuperAdminHomeView"));
    });
    barLayout->addWidget(signOut);
    outer->addWidget(bar);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(24, 24, 24, 24);
    QString name;
    if (auto* session = ui::Registry::tryFind<RestaurantSession>()) {
        if (const auto& profile = session->profile.value()) {
            name = profile->name.value_or(profile->email);
        }
    }
    auto* welcome = new QLabel(QStringLiteral("Signed in as %1").arg(name), this);
    welcome->setStyleSheet(MyFont::semiBold(AppColors::navy, 16).styleSheet());
    body->addWidget(welcome);
    auto* note = new QLabel(QStringLiteral("Restaurants and their admins are managed here."), this);
    note->setStyleSheet(MyFont::regular(14, QColor(0x55, 0x5F, 0x6D)).styleSheet());
    body->addWidget(note);
    body->addStretch();
    outer->addLayout(body, 1);
}

} // namespace velmora
