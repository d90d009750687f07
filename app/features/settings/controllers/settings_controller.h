#pragma once

#include "app/core/repositories/user_repository.h"
#include "app/core/services/app_tab_settings.h"
#include "app/features/settings/services/print_settings.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

// The one controller behind the settings hub and its sections: the signed-in user's role and an
// observable copy of every device preference and restaurant setting the sections show. The
// owners (PrintSettings, TaxSettingsService, StaffPermissionSettingsService, AppTabSettings,
// DashboardSettings, KitchenSettings) stay the truth: loaders copy from them, setters have the
// owner store first and change the copy afterwards, so a failing store leaves the copy (and the
// switch showing it) where it was and the error reaches the caller.
//
// Registered once and permanently by SettingsBinding. Threading: GUI thread only.
class SettingsController : public ui::Service {
public:
    SettingsController() = default;

    ui::Observable<std::optional<QString>> role;
    ui::Observable<bool> roleLoading{true};
    ui::Observable<AppTabMode> appTabMode{AppTabMode::dashboardAndKitchen};
    ui::Observable<bool> kitchenShowTableAllOrders{true};
    ui::Observable<bool> kitchenShowServeOrderScreen{false};
    ui::Observable<bool> kitchenPreparationViewEnabled{false};
    ui::Observable<bool> kitchenBackgroundOrderRingtoneEnabled{true};
    ui::Observable<bool> kitchenVoiceAnnouncementEnabled{false};
    ui::Observable<bool> dashboardServeRingtoneEnabled{true};
    ui::Observable<bool> orderCompletionNotificationEnabled{false};
    ui::Observable<bool> printPdfEnabled{false};
    ui::Observable<PosPrinterType> printerType{PosPrinterType::rugtek80};
    ui::Observable<bool> billPdfIncludeLogos{false};
    ui::Observable<bool> billPrintShowQrCode{false};
    ui::Observable<ReceiptConnectionMode> connectionMode{ReceiptConnectionMode::systemPrinter};
    ui::Observable<std::optional<QString>> bluetoothPrinterName;
    ui::Observable<double> cgstPercentage{0};
    ui::Observable<double> sgstPercentage{0};
    ui::Observable<bool> isSavingTax{false};
    ui::Observable<int> staffEditDeleteLimitMinutes{0};
    ui::Observable<bool> isSavingStaffLimit{false};

    // Starts the kitchen, tab, print and dashboard loads without waiting for them.
    void onInit() override;

    bool isAdmin() const;

    // The role of the signed-in user; none without a user, without a users document or when
    // the document cannot be read (the failure is logged). Role loading ends in every case.
    [[nodiscard]] QCoro::Task<void> loadUserRole();
    [[nodiscard]] QCoro::Task<void> loadKitchenSettings();
    [[nodiscard]] QCoro::Task<void> loadAppTabSettings();
    [[nodiscard]] QCoro::Task<void> loadDashboardSettings();
    [[nodiscard]] QCoro::Task<void> loadPrintSettings();
    [[nodiscard]] QCoro::Task<void> loadTaxSettings();
    [[nodiscard]] QCoro::Task<void> loadStaffPermissionSettings();

    // False for a rate outside 0 to 100 (or not a number), with nothing written; otherwise
    // true once saved. A failed save throws; the saving flag always returns to false.
    [[nodiscard]] QCoro::Task<bool> saveTaxSettings(double cgst, double sgst);
    // False for a negative limit, with nothing written; otherwise as saveTaxSettings.
    [[nodiscard]] QCoro::Task<bool> saveStaffEditDeleteLimit(int minutes);

    [[nodiscard]] QCoro::Task<void> setPrinterType(PosPrinterType type);
    [[nodiscard]] QCoro::Task<void> setPrintPdfEnabled(bool value);
    [[nodiscard]] QCoro::Task<void> setBillPdfIncludeLogos(bool value);
    [[nodiscard]] QCoro::Task<void> setBillPrintShowQrCode(bool value);
    // Also has a shell that is open show the new tabs at once.
    [[nodiscard]] QCoro::Task<void> setAppTabMode(AppTabMode mode);
    [[nodiscard]] QCoro::Task<void> setDashboardServeRingtoneEnabled(bool value);
    // Background monitoring stays on while either this or the kitchen's background ringtone is.
    [[nodiscard]] QCoro::Task<void> setOrderCompletionNotificationEnabled(bool value);
    [[nodiscard]] QCoro::Task<void> setKitchenBackgroundOrderRingtoneEnabled(bool value);
    [[nodiscard]] QCoro::Task<void> setKitchenVoiceAnnouncementEnabled(bool value);
    [[nodiscard]] QCoro::Task<void> setKitchenShowServeOrderScreen(bool value);
    [[nodiscard]] QCoro::Task<void> setKitchenPreparationViewEnabled(bool value);
    [[nodiscard]] QCoro::Task<void> setKitchenShowTableAllOrders(bool value);

    // Asks "Log out?" and signs out only when the user confirms.
    [[nodiscard]] QCoro::Task<void> signOut();

    static bool isValidTaxRate(double rate);

private:
    // Looked up at each use: the registry may have re-created it since.
    static UserRepository& users();
};

} // namespace velmora
