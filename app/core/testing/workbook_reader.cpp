/*
 * Turns the bytes of an XLSX package into sheets of typed cells. The bytes go to a temporary file,
 * whose zip entries are unpacked into memory; the shared strings are read first, because cells
 * refer to them by index, and then each sheet is found through its relation and parsed. An
 * unreadable package, a missing sheet part or a cell that cannot be read gives no workbook at all
 * rather than a partial one.
 */
#include "app/core/testing/workbook_reader.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <unzip.h>

namespace velmora::testing {

namespace {

// The entries of a zip package by name.
std::optional<QHash<QString, QByteArray>> unzipAll(const QString& path) {
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (zip == nullptr) {
        return std::nullopt;
    }
    QHash<QString, QByteArray> entries;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    while (ok) {
        char name[512];
        unz_file_info64 info{};
        ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) ==
                 UNZ_OK &&
             unzOpenCurrentFile(zip) == UNZ_OK;
        if (!ok) {
            break;
        }
        // Left uninitialized because the read below has to fill it completely; a shorter read is
        // rejected.
        QByteArray data(static_cast<qsizetype>(info.uncompressed_size), Qt::Uninitialized);
        // An empty entry needs no read, and its 0 bytes match its size.
        const int read = data.isEmpty() ? 0
                                        : unzReadCurrentFile(zip, data.data(),
                                                             static_cast<unsigned>(data.size()));
        // Closing an entry that was read to its end also reports a checksum mismatch, so damaged
        // data fails here as well as a short read.
        ok = unzCloseCurrentFile(zip) == UNZ_OK && read == data.size();
        entries.insert(QString::fromUtf8(name), data);
        const int next = unzGoToNextFile(zip);
        // The end of the list is the normal way out and leaves ok as the last entry set it. A
        // failed entry before the end makes ok false below, which stops the loop.
        if (next == UNZ_END_OF_LIST_OF_FILE) {
            break;
        }
        ok = ok && next == UNZ_OK;
    }
    unzClose(zip);
    if (!ok) {
        return std::nullopt;
    }
    return entries;
}

// The text of an <si> or <is> element: its <t> children, also inside rich-text runs.
QString stringItem(QXmlStreamReader& xml) {
    QString text;
    // The caller has already read the opening tag, so depth starts at 1 and reaches 0 at that
    // element's own end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"t") {
                // This also consumes the end tag of the t element, so depth must not change. Two
                // runs holding "Ab" and "c" take depth through 1, 2, 1, 2, 1, 0 and give "Abc".
                text += xml.readElementText();
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

// The position in the list is the index that cells store, so an empty string item must still add
// an entry. A package without this part passes empty bytes and gets an empty list.
QStringList sharedStrings(const QByteArray& xmlBytes) {
    QStringList strings;
    QXmlStreamReader xml(xmlBytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
            strings.append(stringItem(xml));
        }
    }
    return strings;
}

// "C12" to the column index 2 (A = 0).
int columnOf(QStringView reference) {
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter()) {
            break;
        }
        // Letters count as digits 1 to 26 in base 26: "AB" gives 1, then 1 * 26 + 2 = 28, so index
        // 27. A reference without a leading letter ends as -1, which readSheet refuses.
        column = column * 26 + (c.toUpper().unicode() - u'A' + 1);
    }
    return column - 1;
}

// Streams once through a sheet part and pads rows and cells, so that a position in the lists
// equals the position in the sheet.
std::optional<WorkbookSheet> readSheet(const QByteArray& xmlBytes, const QStringList& strings) {
    WorkbookSheet sheet;
    QXmlStreamReader xml(xmlBytes);
    int rowIndex = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == u"row") {
            // The attribute counts from 1: row 5 becomes index 4, and the list grows to five rows,
            // with empty lists for the rows skipped.
            rowIndex = xml.attributes().value(QLatin1String("r")).toInt() - 1;
            while (sheet.rows.size() <= rowIndex) {
                sheet.rows.append(QList<WorkbookCell>());
            }
        } else if (xml.name() == u"c" && rowIndex >= 0) {
            // The attributes have to be taken before the loop below moves the reader on to the
            // cell's children.
            const int column = columnOf(xml.attributes().value(QLatin1String("r")));
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            WorkbookCell cell;
            QString value;
            bool hasFormula = false;
            QString inlineText;
            // This returns false at the cell's own end tag, provided each branch consumes its
            // child completely; a branch that left its child open would end the loop too early.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                } else if (xml.name() == u"f") {
                    hasFormula = true;
                    xml.skipCurrentElement();
                } else if (xml.name() == u"is") {
                    inlineText = stringItem(xml);
                } else {
                    xml.skipCurrentElement();
                }
            }
            // A formula is tested before the type, so the cell counts as a formula whatever its
            // result is, and its cached result is kept as text.
            if (hasFormula) {
                cell.kind = WorkbookCell::Kind::formula;
                cell.text = value;
            } else if (type == u"s") {
                const int index = value.toInt();
                // The value is an index into the shared strings; one outside the list makes the
                // whole sheet unreadable.
                if (index < 0 || index >= strings.size()) {
                    return std::nullopt;
                }
                cell.kind = WorkbookCell::Kind::text;
                cell.text = strings[index];
            } else if (type == u"inlineStr" || type == u"str") {
                cell.kind = WorkbookCell::Kind::text;
                // With type str the text stands in the v element, with inlineStr in the is
                // element.
                cell.text = type == u"str" ? value : inlineText;
            } else if (!value.isEmpty()) {
                bool ok = false;
                cell.kind = WorkbookCell::Kind::number;
                cell.number = value.toDouble(&ok);
                if (!ok) {
                    return std::nullopt;
                }
            }
            if (column < 0) {
                return std::nullopt;
            }
            QList<WorkbookCell>& row = sheet.rows[rowIndex];
            // A cell "C5" has column 2, so its row grows to three cells before the assignment.
            while (row.size() <= column) {
                row.append(WorkbookCell());
            }
            row[column] = cell;
        }
    }
    // The loop also ends on a parse error, so only this check tells a truncated sheet from a
    // complete one.
    if (xml.hasError()) {
        return std::nullopt;
    }
    return sheet;
}

} // namespace

WorkbookCell WorkbookSheet::cell(int row, int column) const {
    // Rows differ in length, so the column is checked against its own row, and only once the row
    // index is known to be valid.
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size()) {
        return {};
    }
    return rows[row][column];
}

QStringList WorkbookSheet::rowTexts(int row) const {
    QStringList texts;
    if (row < 0 || row >= rows.size()) {
        return texts;
    }
    for (const WorkbookCell& c : rows[row]) {
        texts.append(c.kind == WorkbookCell::Kind::number ? QString::number(c.number) : c.text);
    }
    return texts;
}

std::optional<QList<WorkbookSheet>> readWorkbook(const QByteArray& bytes) {
    // Deletes the directory and the file in it on return, so everything needed must be in memory
    // by then.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("read.xlsx")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return std::nullopt;
    }
    // Closing flushes buffered bytes to disk before unzipAll opens the file by its name.
    file.close();
    const auto entries = unzipAll(file.fileName());
    if (!entries || !entries->contains(QStringLiteral("xl/workbook.xml"))) {
        return std::nullopt;
    }
    const QStringList strings =
        sharedStrings(entries->value(QStringLiteral("xl/sharedStrings.xml")));

    // Sheet names in order, and the package part of each through the workbook's relations.
    QHash<QString, QString> targets;
    QXmlStreamReader rels(entries->value(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship") {
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(),
                           rels.attributes().value(QLatin1String("Target")).toString());
        }
    }
    QList<WorkbookSheet> sheets;
    QXmlStreamReader workbook(entries->value(QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd()) {
        if (workbook.readNext() != QXmlStreamReader::StartElement || workbook.name() != u"sheet") {
            continue;
        }
        QString relation;
        for (const QXmlStreamAttribute& attribute : workbook.attributes()) {
            // name() is the local name, so this matches the relation id whatever its namespace
            // prefix is, and does not match sheetId.
            if (attribute.name() == u"id") {
                relation = attribute.value().toString();
            }
        }
        QString target = targets.value(relation);
        // A target with a leading slash counts from the package root, where entry names have no
        // slash; others are relative to xl, so "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml".
        target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        if (!entries->contains(target)) {
            return std::nullopt;
        }
        auto sheet = readSheet(entries->value(target), strings);
        if (!sheet) {
            return std::nullopt;
        }
        sheet->name = workbook.attributes().value(QLatin1String("name")).toString();
        sheets.append(*sheet);
    }
    if (workbook.hasError()) {
        return std::nullopt;
    }
    return sheets;
}

} // namespace velmora::testing
