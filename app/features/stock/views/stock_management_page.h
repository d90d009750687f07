#pragma once

#include "app/core/models/menu_stock_entry.h"
#include "app/core/widgets/date_time_picker.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace velmora {

class LiveListBody;
class StockController;

// The menu's entries grouped by category.
struct CategoryStockGroup {
    QString categoryId;
    QString categoryName;
    QList<MenuStockEntry> entries;
};

// "Stock Management": admins and staff select menu entries and mark them in stock, or out of
// stock until marked in again or until a chosen restock time (StockOutModeSheet). Every change
// goes through StockController; the page keeps only which category cards are expanded.
class StockManagementPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "stock_management";

    explicit StockManagementPage(DayPicker dayPicker = pickDay,
                                 TimeOfDayPicker timePicker = pickTime, QWidget* parent = nullptr);
    ~StockManagementPage() override;
    static ui::RouteSpec route();

    // One group per category in the order categories first appear; entries keep their order.
    static QList<CategoryStockGroup> groupItemsByCategory(const QList<MenuStockEntry>& entries);

    void setExpanded(const QString& categoryId, bool expanded);

private:
    void showEntries(const QList<MenuStockEntry>& entries);
    void rebuild();
    void updateSelectAll();
    QWidget* categoryCard(const CategoryStockGroup& group, QWidget* parent);
    QWidget* itemCard(const MenuStockEntry& entry, QWidget* parent);
    void applyStockIn();
    void applyStockOut();

    StockController& m_controller;
    DayPicker m_dayPicker;
    TimeOfDayPicker m_timePicker;
    std::optional<QList<MenuStockEntry>> m_entries;
    QSet<QString> m_expanded;
    LiveListBody* m_body = nullptr;
    QWidget* m_selectBar = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QLabel* m_selectedCount = nullptr;
    QPushButton* m_stockIn = nullptr;
    QPushButton* m_stockOut = nullptr;
    ui::Subscription m_watch;
    ui::SubscriptionBag m_subscriptions;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
