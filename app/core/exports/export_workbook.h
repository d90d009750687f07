#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// A one-sheet spreadsheet workbook (XLSX) built row by row. Cells are text, whole numbers or
// decimals; nothing is ever written as a formula, so a text that starts with "=" stays text.
namespace velmora {

using ExportCell = std::variant<QString, qint64, double>;
using ExportRow = QList<ExportCell>;

class ExportWorkbook {
public:
    // The sheet's name as the spreadsheet shows it on its tab.
    explicit ExportWorkbook(QString sheetName);

    // One row after the last one; an empty text cell stays blank.
    void appendRow(const ExportRow& cells);
    // One text cell per title, from the first column on.
    void appendHeaderRow(const QStringList& titles);
    // A row that stays blank; the next row is written one further down.
    void appendEmptyRow();

    const QString& sheetName() const { return m_sheetName; }
    const QList<ExportRow>& rows() const { return m_rows; }

    // The encoded workbook; empty when the spreadsheet writer failed.
    QByteArray encode() const;

private:
    QString m_sheetName;
    QList<ExportRow> m_rows;
};

} // namespace velmora
