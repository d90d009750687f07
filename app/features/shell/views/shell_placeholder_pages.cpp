/*
 * Assembles a simple tab page from plain widgets: a title bar on top and a body with one note
 * below it. makePlaceholderPage() lays out the page and gets the bar from titleBar(), which also
 * looks up the current restaurant. All texts are read once while the page is built, so the page
 * does not follow later changes.
 */
#include "app/features/shell/views/shell_placeholder_pages.h"

#include "app/core/services/restaurant_session.h"
#include "app/features/shell/views/bottom_navigation_view.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/ui/service_registry.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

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
        // Without a session service or a current restaurant the bar shows the title alone. The
        // name is copied into the label with no binding, so it stays as it was at build time.
        if (const auto& restaurant = session->currentRestaurant.value()) {
            auto* name = new QLabel(restaurant->name, bar);
            name->setStyleSheet(MyFont::semiBold(QColor(255, 255, 255, 200), 14).styleSheet());
            layout->addWidget(name);
        }
    }
    return bar;
}

} // namespace

// Returns the page without a parent, so the caller takes ownership; the shell does so by adding it
// to its stack.
QWidget* makePlaceholderPage(ShellTab tab) {
    auto* page = new QWidget();
    // The object name is also the id selector of the style sheet below, so it has to stay free of
    // spaces; the kitchen's becomes "placeholder_Kitchen". The selector keeps the background from
    // being applied to the child widgets.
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

    const auto noteText = [tab] {
        switch (tab) {
        case ShellTab::dashboard:
            return QStringLiteral("Open orders of the restaurant appear here.");
        case ShellTab::kitchen:
            return QStringLiteral("Orders sent to the kitchen appear here.");
        case ShellTab::settings:
            break;
        }
        return QStringLiteral("The restaurant's settings appear here.");
    };
    auto* note = new QLabel(noteText(), page);
    note->setStyleSheet(MyFont::regular(15, QColor(0x55, 0x5F, 0x6D)).styleSheet());
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

} // namespace velmora
