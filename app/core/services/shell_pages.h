#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// The shell's tabs; a tab's page index is its position (dashboard 0, kitchen 1, settings 2).
enum class ShellTab { dashboard, kitchen, settings };

// The pages the shell shows. The features that own them register their page here when they
// register their services; a tab without a registered page gets a plain placeholder.
struct ShellPage {
    std::function<QWidget*()> build;
    // Told whenever the page becomes the selected tab or stops being it.
    std::function<void(QWidget* page, bool active)> setActive;
};

inline constexpr const char* settingsScreenTables = "tables";
inline constexpr const char* settingsScreenMenu = "menu";
inline constexpr const char* settingsScreenActivityLog = "activityLog";
inline constexpr const char* settingsScreenBillHistory = "billHistory";
inline constexpr const char* settingsScreenImageKit = "imageKit";
inline constexpr const char* settingsScreenAdminDashboard = "adminDashboard";
inline constexpr const char* settingsScreenExpenses = "expenses";
inline constexpr const char* settingsScreenExport = "export";
inline constexpr const char* settingsScreenItemSalesReport = "itemSalesReport";
inline constexpr const char* settingsScreenInventoryReports = "inventoryReports";
inline constexpr const char* settingsScreenStaff = "staff";
inline constexpr const char* settingsScreenStockManagement = "stockManagement";
inline constexpr const char* settingsScreenAddQuantityStock = "addQuantityStock";
inline constexpr const char* settingsScreenBillCustomers = "billCustomers";

class ShellPages {
public:
    static void setPage(ShellTab tab, ShellPage page);
    static std::optional<ShellPage> page(ShellTab tab);
    // Work to start (without waiting) each time a shell opens, e.g. retrying queued clean-ups.
    static void addOpenHook(QString name, std::function<void()> hook);
    static void runOpenHooks();
    // Screens reached from the settings hub, registered by the features that own them under a
    // key (`settingsScreenTables`, …); the hub opens a registered one and, for any other key,
    // a page saying that the screen is not built yet.
    static void setSettingsScreen(const QString& key, std::function<void()> open);
    static std::function<void()> settingsScreen(const QString& key);
    static void resetForTesting();
};

} // namespace velmora
