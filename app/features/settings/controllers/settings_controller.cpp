/*
 * Mirrors stored settings into observables for the settings screens and writes changes back.
 * Loaders read from the settings services and then publish; setters store first and publish
 * afterwards, so a failed write leaves the shown value unchanged. Some setters also pass the
 * change on, to an existing shell or to the background alert service. Tax rates and the staff time
 * limit are checked before saving and have their own saving flags.
 */
#include "app/features/settings/controllers/settings_controller.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/services/dashboard_settings.h"
#include "app/core/services/kitchen_settings.h"
#include "app/features/settings/services/staff_permission_settings_service.h"
#include "app/features/settings/services/tax_settings_service.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"

namespace velmora {

namespace {
constexpr auto kTag = "SettingsController";
}

UserRepository& SettingsController::users() {
    return ui::Registry::find<UserRepository>();
}

// The four loads run as separate detached tasks, so a failure in one does not stop the others. The
// role, the tax rates and the staff limit are not loaded here; their loaders have to be called
// separately.
void SettingsController::onInit() {
    const QString tag = QString::fromLatin1(kTag);
    runDetached(loadKitchenSettings(), tag, QStringLiteral("Loading the kitchen settings"));
    runDetached(loadAppTabSettings(), tag, QStringLiteral("Loading the tab mode"));
    runDetached(loadPrintSettings(), tag, QStringLiteral("Loading the print settings"));
    runDetached(loadDashboardSettings(), tag, QStringLiteral("Loading the dashboard settings"));
}

// An empty role compares unequal to the text, so this is false until a role has been loaded.
bool SettingsController::isAdmin() const {
    return role.value() == QStringLiteral("Admin");
}

// Both ends are included: 0 and 100 pass, while -1 and 100.5 fail.
bool SettingsController::isValidTaxRate(double rate) {
    // Written so that a value that is not a number fails too.
    return rate >= 0 && rate <= 100;
}

// A failed read is logged and not passed on, so the loading flag is cleared on that path too.
QCoro::Task<void> SettingsController::loadUserRole() {
    roleLoading.set(true);
    std::optional<QString> loaded;
    if (const auto user = users().currentUser()) {
        try {
            auto read = users().getUserRole(user->uid);
            loaded = co_await std::move(read);
        } catch (...) {
            debugLog(QString::fromLatin1(kTag),
                     QStringLiteral("Could not read the role: ") + currentErrorMessage());
        }
    }
    // Also runs with nobody signed in or after a failed read. The role is then empty, which
    // withdraws an earlier admin right instead of keeping a stale one.
    role.set(loaded);
    roleLoading.set(false);
}

// All five values are read before the first is published. If a read throws, the observables keep
// their earlier values together instead of being half updated.
QCoro::Task<void> SettingsController::loadKitchenSettings() {
    const bool showAll = co_await KitchenSettings::getShowTableAllOrders();
    const bool showServe = co_await KitchenSettings::getShowServeOrderScreen();
    const bool preparation = co_await KitchenSettings::getPreparationViewEnabled();
    const bool background = co_await KitchenSettings::getBackgroundOrderRingtoneEnabled();
    const bool voice = co_await KitchenSettings::getVoiceAnnouncementEnabled();
    kitchenShowTableAllOrders.set(showAll);
    kitchenShowServeOrderScreen.set(showServe);
    kitchenPreparationViewEnabled.set(preparation);
    kitchenBackgroundOrderRingtoneEnabled.set(background);
    kitchenVoiceAnnouncementEnabled.set(voice);
}

QCoro::Task<void> SettingsController::loadAppTabSettings() {
    const AppTabMode mode = co_await AppTabSettings::getMode();
    appTabMode.set(mode);
}

// Reads both values before publishing either, as the kitchen loader does.
QCoro::Task<void> SettingsController::loadDashboardSettings() {
    const bool serve = co_await DashboardSettings::getServeRingtoneEnabled();
    const bool completion = co_await DashboardSettings::getOrderCompletionNotificationEnabled();
    dashboardServeRingtoneEnabled.set(serve);
    orderCompletionNotificationEnabled.set(completion);
}

QCoro::Task<void> SettingsController::loadPrintSettings() {
    const bool autoPrint = co_await PrintSettings::getPrintPdfEnabled();
    const PosPrinterType type = co_await PrintSettings::getPrinterType();
    const bool logos = co_await PrintSettings::getBillPdfIncludeLogos();
    const bool qrCode = co_await PrintSettings::getBillPrintShowQrCode();
    const ReceiptConnectionMode mode = co_await PrintSettings::getConnectionMode();
    printPdfEnabled.set(autoPrint);
    printerType.set(type);
    billPdfIncludeLogos.set(logos);
    billPrintShowQrCode.set(qrCode);
    connectionMode.set(mode);
    // The printer name comes straight from an observable of PrintSettings and needs no wait, so it
    // is taken last, at its current value.
    bluetoothPrinterName.set(PrintSettings::bluetoothPrinterName().value());
}

QCoro::Task<void> SettingsController::loadTaxSettings() {
    const TaxSettings rates = co_await TaxSettingsService::load();
    cgstPercentage.set(rates.cgstPercentage);
    sgstPercentage.set(rates.sgstPercentage);
}

QCoro::Task<void> SettingsController::loadStaffPermissionSettings() {
    const int minutes = co_await StaffPermissionSettingsService::loadEditDeleteLimitMinutes();
    staffEditDeleteLimitMinutes.set(minutes);
}

// There are three outcomes: false when a rate is out of range and nothing was saved, true once
// both are stored, and an exception when the save itself fails.
QCoro::Task<bool> SettingsController::saveTaxSettings(double cgst, double sgst) {
    if (!isValidTaxRate(cgst) || !isValidTaxRate(sgst)) {
        co_return false;
    }
    isSavingTax.set(true);
    try {
        co_await TaxSettingsService::save(cgst, sgst);
    } catch (...) {
        // The flag is cleared before the exception moves on, otherwise the screen would still
        // count as saving after a failure.
        isSavingTax.set(false);
        throw;
    }
    // Published only after the save, so the observables do not show rates that were never stored.
    cgstPercentage.set(cgst);
    sgstPercentage.set(sgst);
    isSavingTax.set(false);
    co_return true;
}

QCoro::Task<bool> SettingsController::saveStaffEditDeleteLimit(int minutes) {
    // Zero is a valid limit; only negative values are refused, before the saving flag is touched.
    if (minutes < 0) {
        co_return false;
    }
    isSavingStaffLimit.set(true);
    try {
        co_await StaffPermissionSettingsService::saveEditDeleteLimitMinutes(minutes);
    } catch (...) {
        isSavingStaffLimit.set(false);
        throw;
    }
    staffEditDeleteLimitMinutes.set(minutes);
    isSavingStaffLimit.set(false);
    co_return true;
}

// The simple setters from here on share this order: wait for the store, then publish. An exception
// from the store reaches the caller and skips the publishing line.
QCoro::Task<void> SettingsController::setPrinterType(PosPrinterType type) {
    co_await PrintSettings::setPrinterType(type);
    printerType.set(type);
}

QCoro::Task<void> SettingsController::setPrintPdfEnabled(bool value) {
    co_await PrintSettings::setPrintPdfEnabled(value);
    printPdfEnabled.set(value);
}

QCoro::Task<void> SettingsController::setBillPdfIncludeLogos(bool value) {
    co_await PrintSettings::setBillPdfIncludeLogos(value);
    billPdfIncludeLogos.set(value);
}

QCoro::Task<void> SettingsController::setBillPrintShowQrCode(bool value) {
    co_await PrintSettings::setBillPrintShowQrCode(value);
    billPrintShowQrCode.set(value);
}

// The mode is stored before the shell is told, so a shell created later finds the new value.
QCoro::Task<void> SettingsController::setAppTabMode(AppTabMode mode) {
    co_await AppTabSettings::setMode(mode);
    appTabMode.set(mode);
    // Only a shell that exists follows at once; the next one reads the stored mode.
    if (ui::Registry::isCreated<ShellController>()) {
        ui::Registry::find<ShellController>().syncAppTabMode(mode);
    }
}

QCoro::Task<void> SettingsController::setDashboardServeRingtoneEnabled(bool value) {
    co_await DashboardSettings::setServeRingtoneEnabled(value);
    dashboardServeRingtoneEnabled.set(value);
}

QCoro::Task<void> SettingsController::setOrderCompletionNotificationEnabled(bool value) {
    co_await DashboardSettings::setOrderCompletionNotificationEnabled(value);
    orderCompletionNotificationEnabled.set(value);
    // One background monitor serves two switches and must run while either is on. Turning this one
    // off with the kitchen ringtone on gives true || false, so monitoring continues; with both off
    // it stops.
    const bool monitor = KitchenSettings::backgroundOrderRingtoneEnabled().value() || value;
    co_await KitchenBackgroundAlertService::syncMonitoringEnabled(monitor);
}

QCoro::Task<void> SettingsController::setKitchenBackgroundOrderRingtoneEnabled(bool value) {
    co_await KitchenSettings::setBackgroundOrderRingtoneEnabled(value);
    kitchenBackgroundOrderRingtoneEnabled.set(value);
    // The mirror of the rule in setOrderCompletionNotificationEnabled; the two expressions must
    // stay in step, or changing one switch would cut off the alerts of the other. The second
    // switch is read after the store has finished, so a change made during the wait is counted.
    const bool monitor = value || DashboardSettings::orderCompletionNotificationEnabled().value();
    co_await KitchenBackgroundAlertService::syncMonitoringEnabled(monitor);
}

QCoro::Task<void> SettingsController::setKitchenVoiceAnnouncementEnabled(bool value) {
    co_await KitchenSettings::setVoiceAnnouncementEnabled(value);
    kitchenVoiceAnnouncementEnabled.set(value);
}

QCoro::Task<void> SettingsController::setKitchenShowServeOrderScreen(bool value) {
    co_await KitchenSettings::setShowServeOrderScreen(value);
    kitchenShowServeOrderScreen.set(value);
}

QCoro::Task<void> SettingsController::setKitchenPreparationViewEnabled(bool value) {
    co_await KitchenSettings::setPreparationViewEnabled(value);
    kitchenPreparationViewEnabled.set(value);
}

// Affects the stored setting and this controller's observable only; unlike the two alert switches,
// no service is synchronised afterwards.
QCoro::Task<void> SettingsController::setKitchenShowTableAllOrders(bool value) {
    co_await KitchenSettings::setShowTableAllOrders(value);
    kitchenShowTableAllOrders.set(value);
}

// A declined dialog ends the coroutine with nothing changed. The user repository is looked up only
// after the answer, so the one registered at that time does the signing out.
QCoro::Task<void> SettingsController::signOut() {
    // The tasks are named before they are awaited (g++ 12 destroys temporaries of a co_await
    // expression in a condition twice).
    auto confirmation = AuthNavigation::confirmLogout();
    const bool confirmed = co_await std::move(confirmation);
    if (confirmed) {
        auto signOutTask = users().signOut();
        co_await std::move(signOutTask);
    }
}

} // namespace velmora
