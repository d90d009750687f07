#pragma once

#include "app/core/exports/export_files.h"
#include "app/features/inventory_reports/models/inventory_date_utils.h"
#include "app/features/inventory_reports/models/inventory_records.h"
#include "app/styles/app_style.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora::ui {
class Spinner;
}

// The parts every inventory report screen is built of, and their display formats.
namespace velmora::inventory {

// Money as the report screens write it: "₹1,23,456.50" (two decimals) or "₹1,23,457" (none).
QString reportMoney(double amount, int decimals = 2);
// "dd MMM yyyy" and "dd MMM yyyy, hh:mm a" in local time; `missing` for none.
QString reportDate(const std::optional<QDateTime>& moment, const QString& missing = {});
QString reportDateTime(const std::optional<QDateTime>& moment, const QString& missing = {});
// The colour of a stock state: green, amber, red.
QColor stockStatusColor(StockStatus status);

// A label's text and a value, in the order they are shown on an export.
using FilterLines = QList<std::pair<QString, QString>>;

// A screen with the navy top bar (title and back arrow) over its body.
class InventoryReportScaffold : public QWidget {
    Q_OBJECT

public:
    explicit InventoryReportScaffold(const QString& title, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

// The quick choices, the From and To tiles and "Generate Report" of a dated screen.
class InventoryDateFilterBar : public QFrame {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(QuickDateFilter)> onQuickFilter;
        std::function<void()> onPickFrom;
        std::function<void()> onPickTo;
        std::function<void()> onGenerate;
    };

    explicit InventoryDateFilterBar(Actions actions, QWidget* parent = nullptr);
    void showState(QuickDateFilter selected, const ExportDateRange& range, bool loading);

    QPushButton* chip(QuickDateFilter filter) const;
    QPushButton* fromTile() const { return m_from; }
    QPushButton* toTile() const { return m_to; }
    QPushButton* generateButton() const { return m_generate; }

private:
    Actions m_actions;
    QList<QPushButton*> m_chips;
    QPushButton* m_from;
    QPushButton* m_to;
    QPushButton* m_generate;
    ui::Spinner* m_spinner;
};

// A headline figure: icon, label in small grey type, value in large bold type.
class InventorySummaryCard : public QFrame {
    Q_OBJECT

public:
    InventorySummaryCard(const QString& label, const QString& value, std::optional<QColor> color,
                         AppIcon icon, QWidget* parent = nullptr);
    QString value() const;

private:
    QLabel* m_value;
};

// "Export PDF" and "Export Excel" side by side; both inert while an export runs.
class InventoryExportBar : public QFrame {
    Q_OBJECT

public:
    InventoryExportBar(std::function<void()> onExcel, std::function<void()> onPdf,
                       QWidget* parent = nullptr);
    void setExporting(bool exporting);

    QPushButton* pdfButton() const { return m_pdf; }
    QPushButton* excelButton() const { return m_excel; }

private:
    QPushButton* m_pdf;
    QPushButton* m_excel;
    ui::Spinner* m_spinner;
};

// A full-width search field with a search icon and, while it holds text, a clear button.
class InventorySearchField : public QFrame {
    Q_OBJECT

public:
    InventorySearchField(const QString& hint, std::function<void(const QString&)> onChanged,
                         std::function<void()> onClear, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    QToolButton* clearButton() const { return m_clear; }

private:
    QLineEdit* m_field;
    QToolButton* m_clear;
};

// A labelled drop-down of the filter line ("Category", "Status", …).
QComboBox* reportDropDown(const QString& label, const QStringList& entries, QWidget* parent);
// The "Category" drop-down's entries: "All", then the names.
QStringList categoryEntries(const QStringList& categories);

// A white rounded card for one row, with its vertical layout.
QFrame* reportCard(QWidget* parent, QVBoxLayout** layout, const QColor& border = {},
                   const QColor& fill = {});
// A line with the text at the left and `trailing` (if any) at the right end.
QWidget* reportCardHeader(const QString& title, QWidget* trailing, QWidget* parent);
// A badge with the text in the colour on a light tint of it.
QLabel* reportBadge(const QString& text, const QColor& color, QWidget* parent);

} // namespace velmora::inventory
