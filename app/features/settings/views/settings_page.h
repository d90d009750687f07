#pragma once

#include "app/core/widgets/settings_rows.h"

class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class SettingsController;

// The Settings tab: the list of the settings sections. Built once with the shell; loads the
// role when it is created and shows a spinner until the role is known, then the sections for
// the role (Business for admins only).
class SettingsPage : public SettingsSectionScaffold {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget* parent = nullptr);

private:
    void rebuild();

    SettingsController& m_controller;
    QStackedWidget* m_stack;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
};

} // namespace velmora
