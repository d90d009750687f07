/*
 * Looks up an opener for a settings key and, when none is registered, pushes a placeholder page
 * under the title the caller passed.
 */
#include "app/features/settings/views/screen_not_built_page.h"

#include "app/core/services/shell_pages.h"
#include "app/core/widgets/settings_rows.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QLabel>

namespace velmora {

ui::RouteSpec ScreenNotBuiltPage::route(const QString& title) {
    // The builder keeps its own copy of the title, because the navigator may run it after route()
    // has returned.
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [title] {
                             auto* page = new SettingsSectionScaffold(title);
                             auto* text =
                                 AppStyle::label(QString::fromLatin1(kText),
                                                 MyFont::regular(15, AppColors::muted), page);
                             text->setObjectName(QStringLiteral("notBuiltText"));
                             text->setAlignment(Qt::AlignCenter);
                             text->setMinimumHeight(120);
                             page->addToBody(text);
                             return page;
                         }};
}

void openSettingsScreen(const QString& key, const QString& title) {
    // An unregistered key yields an empty callback, which tests false and falls through to the
    // placeholder. A registered opener does its own navigation, so nothing is pushed here.
    if (auto open = ShellPages::settingsScreen(key)) {
        open();
        return;
    }
    ui::Navigator::root().push(ScreenNotBuiltPage::route(title));
}

} // namespace velmora
