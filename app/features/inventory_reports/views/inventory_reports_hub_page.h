#pragma once

#include "platform/ui/navigator.h"

#include <QWidget>

namespace velmora::inventory {

// "Inventory Reports": the entry to Add Quantity Stock and the eight report screens.
class InventoryReportsHubPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_reports_hub";
    static constexpr auto kNote = "Quantity stock is separate from Stock Management. Adding stock "
                                  "here does not change menu availability.";

    explicit InventoryReportsHubPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();
};

} // namespace velmora::inventory
