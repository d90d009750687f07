#pragma once

#include "app/core/widgets/date_time_picker.h"
#include "app/features/inventory_reports/models/inventory_records.h"
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora::ui {
class Spinner;
}

namespace velmora::inventory {

// "Add Quantity Stock": an admin picks an inventory item and records the quantity received with
// its unit, cost, minimum stock, date, supplier, invoice and note. A successful save closes the
// page with true. Nothing reacts to a second press while a save runs.
class AddQuantityStockPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_add_quantity_stock";
    static constexpr int kListedItems = 40;

    explicit AddQuantityStockPage(DayPicker dayPicker = pickDay, QWidget* parent = nullptr);
    ~AddQuantityStockPage() override;
    static ui::RouteSpec route();

    // The quantity field's check: empty when the text is a number greater than 0.
    static QString quantityError(const QString& text);
    // A stored figure as a field shows it: whole numbers without decimals, others with two.
    static QString fieldNumber(double value);

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const std::optional<CatalogItem>& selectedItem() const { return m_selected; }
    QDateTime stockDate() const { return m_stockDate; }
    // The catalogue items the list shows now.
    QList<CatalogItem> listedItems() const;

    void selectItem(const CatalogItem& item);
    void clearSelection();
    QCoro::Task<void> pickStockDate();
    void save();

private:
    QCoro::Task<void> loadCatalog();
    QCoro::Task<void> runSave(CatalogItem item, double quantity,
                              InventoryReportsRepository::StockIn details, QString unit);
    QList<CatalogItem> filteredCatalog() const;
    void render();
    void renderList();

    DayPicker m_dayPicker;
    QList<CatalogItem> m_catalog;
    std::optional<CatalogItem> m_selected;
    QDateTime m_stockDate;
    bool m_loading = true;
    bool m_saving = false;
    QString m_query;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_picker = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_itemList = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_form = nullptr;
    QLabel* m_itemName = nullptr;
    QLabel* m_itemLine = nullptr;
    QPushButton* m_change = nullptr;
    QLineEdit* m_quantity = nullptr;
    QLabel* m_quantityError = nullptr;
    QLineEdit* m_unit = nullptr;
    QLineEdit* m_cost = nullptr;
    QLineEdit* m_minimum = nullptr;
    QPushButton* m_dateTile = nullptr;
    QLineEdit* m_supplier = nullptr;
    QLineEdit* m_invoice = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_addStock = nullptr;
    ui::Spinner* m_saveSpinner = nullptr;
    LifetimeGuard m_lifetime;
};

} // namespace velmora::inventory
