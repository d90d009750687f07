/*
 * Declares a page that owns its controller and keeps pointers to the widgets whose text,
 * visibility or enabled state changes after construction. Widgets that stay the same are not
 * stored, and Qt's parent and child ownership covers both kinds.
 */
#pragma once

#include "app/features/export/controllers/item_sales_report_controller.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora {

// How many of each item the bills of a date-time range sold, with a search over the names and
// a CSV export of the whole report.
class ItemSalesReportPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "item_sales_report";

    // All arguments are optional, and an empty picker selects the application's own dialogs.
    explicit ItemSalesReportPage(RangeBoundPicker picker = {}, ExportDesktop desktop = {},
                                 QWidget* parent = nullptr);
    ~ItemSalesReportPage() override;

    static ui::RouteSpec route();
    ItemSalesReportController& controller() { return *m_controller; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void refresh();
    void exportCsv();

    std::unique_ptr<ItemSalesReportController> m_controller;
    // Comes after m_controller, so the subscriptions are destroyed first.
    ui::SubscriptionBag m_subscriptions;
    QToolButton* m_barExport = nullptr;
    QLineEdit* m_fromField = nullptr;
    QLineEdit* m_toField = nullptr;
    QPushButton* m_generate = nullptr;
    // Visible exactly when m_reportBox and m_bottomBar are hidden.
    QLabel* m_placeholder = nullptr;
    QFrame* m_reportBox = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QLabel* m_summary = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_tableHeader = nullptr;
    QLabel* m_noRows = nullptr;
    // Holds only the item rows, which refresh() deletes and rebuilds, so don't keep pointers to
    // widgets inside it.
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_bottomBar = nullptr;
    QPushButton* m_bottomExport = nullptr;
};

} // namespace velmora
