/*
 * Declares a page that owns its controller outright and refers to its child widgets by plain
 * pointers, which Qt's parent and child ownership keeps alive. The picker and desktop arguments
 * let a caller replace what the controller uses to ask for dates and to reach the desktop.
 */
#pragma once

#include "app/features/export/controllers/export_controller.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include "app/styles/app_style.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velmora {

// "Export to Excel": a date-time range and the two workbook exports, bills and expenses.
class ExportPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "export";

    explicit ExportPage(RangeBoundPicker picker = {}, ExportDesktop desktop = {},
                        QWidget* parent = nullptr);
    ~ExportPage() override;

    static ui::RouteSpec route();
    // The reference is valid only as long as the page lives.
    ExportController& controller() { return *m_controller; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Pointers to the parts of one export button that drawEntry() updates. Copying an Entry copies
    // the pointers, not the widgets, which belong to the button.
    struct Entry {
        QPushButton* button = nullptr;
        QLabel* icon = nullptr;
        QLabel* title = nullptr;
        QLabel* download = nullptr;
        QProgressBar* spinner = nullptr;
    };
    Entry addEntry(QWidget* parent, const QString& name, AppIcon icon, const QString& title,
                   const QString& subtitle);
    void buildUi();
    void refresh();
    void drawEntry(const Entry& entry, AppIcon icon, const QString& title, bool running);

    std::unique_ptr<ExportController> m_controller;
    // Declared after m_controller, so it is also destroyed before it.
    ui::SubscriptionBag m_subscriptions;
    QLineEdit* m_fromField = nullptr;
    QLineEdit* m_toField = nullptr;
    Entry m_transactions;
    Entry m_expenses;
};

} // namespace velmora
