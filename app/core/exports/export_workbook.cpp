/*
 * Holds rows of typed cells in memory and turns them into XLSX bytes on demand. Appending only
 * grows the row list; encode() replays it through libxlsxwriter into a file in a temporary folder
 * and reads that file back. A failure it detects on the way gives an empty byte array, not an
 * exception.
 */
#include "app/core/exports/export_workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <utility>

namespace velmora {

namespace {

// The most bytes of text one cell holds; a longer text is cut rather than losing the row.
constexpr qsizetype kMaxCellBytes = 32767;
// UTF-16 units of which any text fits (three bytes at most each).
constexpr qsizetype kSafeCellUnits = kMaxCellBytes / 3;

lxw_error writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const ExportCell& cell) {
    if (const auto* text = std::get_if<QString>(&cell)) {
        if (text->isEmpty()) {
            return LXW_NO_ERROR;
        }
        QByteArray utf8 = text->toUtf8();
        // A text of 40000 letters "x" exceeds 32767 bytes, so its first 10922 characters stay.
        // Cutting the QString rather than the bytes avoids ending in the middle of a UTF-8
        // sequence.
        if (utf8.size() > kMaxCellBytes) {
            utf8 = text->left(kSafeCellUnits).toUtf8();
        }
        return worksheet_write_string(sheet, row, col, utf8.constData(), nullptr);
    }
    if (const auto* whole = std::get_if<qint64>(&cell)) {
        // The number is passed on as a double, so whole numbers beyond 2^53 in magnitude may be
        // rounded.
        return worksheet_write_number(sheet, row, col, static_cast<double>(*whole), nullptr);
    }
    return worksheet_write_number(sheet, row, col, std::get<double>(cell), nullptr);
}

} // namespace

ExportWorkbook::ExportWorkbook(QString sheetName)
    : m_sheetName(std::move(sheetName)) {}

void ExportWorkbook::appendRow(const ExportRow& cells) {
    m_rows.append(cells);
}

void ExportWorkbook::appendHeaderRow(const QStringList& titles) {
    ExportRow row;
    row.reserve(titles.size());
    for (const QString& title : titles) {
        row.append(title);
    }
    m_rows.append(row);
}

void ExportWorkbook::appendEmptyRow() {
    m_rows.append(ExportRow());
}

QByteArray ExportWorkbook::encode() const {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return {};
    }
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("workbook.xlsx")));
    const QByteArray tmpdir = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    // The option is a plain char pointer, hence the cast; tmpdir must stay alive while the writer
    // uses it.
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (workbook == nullptr) {
        return {};
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, m_sheetName.toUtf8().constData());
    bool ok = sheet != nullptr;
    for (qsizetype r = 0; ok && r < m_rows.size(); ++r) {
        const ExportRow& row = m_rows[r];
        for (qsizetype c = 0; ok && c < row.size(); ++c) {
            ok = writeCell(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), row[c]) ==
                 LXW_NO_ERROR;
        }
    }
    // Closing also frees the workbook; it is needed even after a failed write.
    const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
    if (!ok || !closed) {
        return {};
    }
    // The file is complete only after workbook_close, and it must be read before dir goes out of
    // scope, which deletes the folder.
    QFile file(dir.filePath(QStringLiteral("workbook.xlsx")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

} // namespace velmora
