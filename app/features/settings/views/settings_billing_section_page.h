#pragma once

#include "app/core/widgets/settings_rows.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"

#include <QString>

class QLineEdit;

namespace velmora {

class SettingsController;

// The "Billing" section: the restaurant's CGST and SGST rates (admins only, saved with
// "Save GST"), the device's receipt printer type, three receipt switches and the saved
// WhatsApp bill customers. Device preferences are stored the moment they change.
class SettingsBillingSectionPage : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "settings_billing";
    static constexpr auto kOutOfRange = "Enter valid tax percentages between 0 and 100.";
    static constexpr auto kSaved = "GST settings saved.";
    static constexpr auto kSaveFailed = "Could not save GST settings.";

    explicit SettingsBillingSectionPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();

    // "0" for zero, a whole number without decimals, else the shortest decimal form that reads
    // back as the same number.
    static QString formatTaxField(double percentage);
    // The field's text trimmed and read as a decimal; empty or unreadable text counts as 0.
    static double parseTaxField(const QString& text);

private:
    QWidget* buildTaxBlock();
    void loadTaxFields();
    void saveTaxSettings();

    SettingsController& m_controller;
    QLineEdit* m_cgstField = nullptr;
    QLineEdit* m_sgstField = nullptr;
    SettingsSaveButton* m_saveButton = nullptr;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
