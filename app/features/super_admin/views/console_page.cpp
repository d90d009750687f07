/*
 * Builds the frame that the console's pages derive from: a fixed bar on top and a scrolling column
 * that subclasses fill through body(). The back button and finished operations both leave through
 * close().
 */
#include "app/features/super_admin/views/console_page.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/styles/app_colors.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

// The controller is held by reference, so it must be registered before a page is built and must
// outlive it.
ConsolePage::ConsolePage(const QString& title, const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , m_controller(ui::Registry::find<SuperAdminController>()) {
    setObjectName(objectName);
    // Without this attribute a QWidget subclass does not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("#%1 { background: %2; }").arg(objectName, AppColors::background.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const PageAppBar bar = makePageAppBar(title, this);
    connect(bar.back, &QToolButton::clicked, this, [this] { close(); });
    outer->addWidget(bar.bar);
    auto* scroll = makePageScrollArea(this);
    auto* content = new QWidget(scroll);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 16, 16, 24);
    m_bodyWidget = new QWidget(content);
    // The layout centres the column once it reaches its maximum: 1000 px less 32 px of margins
    // leaves 968, so 124 px stay free on each side.
    m_bodyWidget->setMaximumWidth(720);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(8);
    centre->addWidget(m_bodyWidget, 1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

void ConsolePage::close() {
    auto& navigator = ui::Navigator::root();
    // An operation may finish after another page was pushed on top; going back then would close
    // that page instead.
    if (navigator.currentWidget() == this) {
        navigator.back();
    }
}

void showConsoleMessage(const QString& message, bool failure) {
    ui::MessageBarOptions options;
    options.message = message;
    if (failure) {
        options.background = AppColors::error;
    }
    ui::MessageBar::show(options);
}

} // namespace velmora
