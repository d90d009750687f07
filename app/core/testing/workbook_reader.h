#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads a written workbook (XLSX) back for tests: every sheet's cells with their stored kind,
// straight from the package's XML, without a spreadsheet program in between.
namespace velmora::testing {

struct WorkbookCell {
    enum class Kind { empty, text, number, formula };
    Kind kind = Kind::empty;
    QString text;
    double number = 0;

    bool isText(const QString& expected) const { return kind == Kind::text && text == expected; }
    bool isNumber(double expected) const { return kind == Kind::number && number == expected; }
};

struct WorkbookSheet {
    QString name;
    // Rows from the first one on; a blank row is an empty list, a missing cell an empty cell.
    QList<QList<WorkbookCell>> rows;

    // The cell, or an empty one beyond the written area.
    WorkbookCell cell(int row, int column) const;
    // The texts of a row (numbers written with QString::number, empty cells as "").
    QStringList rowTexts(int row) const;
};

// Every sheet in the workbook's order; none when the bytes are not a readable workbook.
std::optional<QList<WorkbookSheet>> readWorkbook(const QByteArray& bytes);

} // namespace velmora::testing
