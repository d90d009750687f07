#pragma once

#include "app/core/widgets/settings_rows.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QButtonGroup;
class QRadioButton;

namespace velmora {

class SettingsController;

// The simple sections of the settings hub. Each is created when it is opened and takes the role
// the hub loaded; rows marked for admins are left out for everybody else.

class SettingsBusinessSectionPage : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "settings_business";
    explicit SettingsBusinessSectionPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();
};

class SettingsRestaurantSectionPage : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "settings_restaurant";
    explicit SettingsRestaurantSectionPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();
};

// The tab mode and the dashboard's two switches, reloaded from their owners on opening.
class SettingsNavigationSectionPage : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "settings_navigation";
    explicit SettingsNavigationSectionPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();
};

// The kitchen's five switches, reloaded from their owner on opening.
class SettingsKitchenSectionPage : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "settings_kitchen";
    explicit SettingsKitchenSectionPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();
};

class SettingsAccountSectionPage : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "settings_account";
    explicit SettingsAccountSectionPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();
};

// A switch row that shows the observable and hands a change to the setter (run without
// waiting; a failing setter leaves the switch where it was, its error logged).
SettingsSwitchRow* boundSwitchRow(const QString& objectName, AppIcon icon, const QString& title,
                                  const QString& subtitle, ui::Observable<bool>& value,
                                  std::function<QCoro::Task<void>(bool)> setter, QWidget* context);

// One radio button with a subtitle below it, for the radio lists of the sections.
struct SettingsRadioChoice {
    QString objectName;
    QString title;
    QString subtitle;
};
// The radio list as one widget; checked(i) tells which choice the value selects, choose(i) runs
// when the user picks one. The buttons follow the value only (refresh() re-reads it).
class SettingsRadioList : public QWidget {
    Q_OBJECT

public:
    SettingsRadioList(const QList<SettingsRadioChoice>& choices, std::function<int()> selected,
                      std::function<void(int)> choose, QWidget* parent = nullptr);
    void refresh();

private:
    QList<QRadioButton*> m_buttons;
    QButtonGroup* m_group;
    std::function<int()> m_selected;
};

} // namespace velmora
