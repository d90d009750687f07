/*
 * Checks the export helpers from date range to delivered file. The range, name and cell-time tests
 * call plain functions with fixed inputs, while the delivery tests write into a temporary folder.
 * There the fixture stands in for the desktop: its save dialog and its reveal return preset
 * answers and record what they were given. The tests compare those records, the bytes on disk and
 * the returned warning or thrown message.
 */
#include "app/core/exports/export_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

TEST(ExportDateRangeTest, LabelAndSuffix) {
    struct Case {
        QDateTime from, to;
        const char* label;
        const char* suffix;
    };
    // The middle range covers one day, so both sides repeat it and the 08:30 start does not show.
    // The last one runs backwards, and both texts keep that order.
    const std::vector<Case> cases = {
        {at(2024, 5, 1), at(2024, 5, 31, 23, 59, 59, 999), "01-05-2024 to 31-05-2024",
         "20240501_20240531"},
        {at(2024, 1, 5, 8, 30), at(2024, 1, 5, 23, 59, 59, 999), "05-01-2024 to 05-01-2024",
         "20240105_20240105"},
        {at(2025, 12, 31), at(2024, 1, 1), "31-12-2025 to 01-01-2024", "20251231_20240101"},
    };
    for (const Case& c : cases) {
        const ExportDateRange range = buildExportDateRange(c.from, c.to);
        EXPECT_EQ(range.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(range.suffix(), QString::fromUtf8(c.suffix));
        EXPECT_EQ(range.from, c.from);
        EXPECT_EQ(range.to, c.to);
    }
}

TEST(ExportDateRangeTest, MissingEndIsTheEndOfToday) {
    const QDateTime from = at(2023, 2, 1, 14, 15);
    const ExportDateRange range = buildExportDateRange(from, std::nullopt, QDate(2024, 3, 9));
    EXPECT_EQ(range.from, from);
    EXPECT_EQ(range.to, at(2024, 3, 9, 23, 59, 59, 999));
    EXPECT_EQ(range.to.timeSpec(), Qt::LocalTime);
}

TEST(ExportFilesTest, SafeNamesAndCellTimes) {
    // Each forbidden character becomes its own underscore and runs are not merged: the three in a
    // row after "e" give "e___f". Spaces survive, also leading and trailing ones, as the next
    // check shows.
    EXPECT_EQ(safeExportFileName(QStringLiteral("Stock a/b: c|d? <e>*\"f\\g.xlsx")),
              QStringLiteral("Stock a_b_ c_d_ _e___f_g.xlsx"));
    EXPECT_EQ(safeExportFileName(QStringLiteral(" plain name 01.csv ")),
              QStringLiteral(" plain name 01.csv "));
    EXPECT_EQ(exportDateTimeText(at(2024, 5, 5, 19, 30)), QStringLiteral("05 May 2024, 07:30 PM"));
    EXPECT_EQ(exportDateTimeText(at(2024, 11, 12, 0, 5)), QStringLiteral("12 Nov 2024, 12:05 AM"));
    EXPECT_EQ(exportDateTimeText(QDateTime()), QString());
}

class ExportDeliveryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<QString> offeredNames;
    std::vector<QString> offeredTypes;
    std::vector<QString> revealed;
    std::optional<QString> chosen;
    bool revealWorks = true;

    // The callbacks capture this fixture, so the returned desktop must not outlive the test. They
    // read chosen and revealWorks when called, not when built.
    ExportDesktop desktop() {
        return ExportDesktop{
            [this](const QString& name, const ExportFileType& type) -> std::optional<QString> {
                offeredNames.push_back(name);
                offeredTypes.push_back(type.mediaType);
                return chosen;
            },
            [this](const QString& path) {
                revealed.push_back(path);
                return revealWorks;
            }};
    }

    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ExportDeliveryTest, SavesReplacesAndReveals) {
    const QString path = dir.filePath(QStringLiteral("Stock.xlsx"));
    {
        // The block closes the file before delivery, so its 32 bytes are on disk. They outnumber
        // the 8 new ones, so a write that did not replace the old content would leave a visible
        // tail.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and much longer content");
    }
    chosen = path;
    const ExportDelivery delivery =
        deliverWorkbook(QByteArray("PK-bytes"), QStringLiteral("Stock 01/05.xlsx"),
                        QStringLiteral("Inventory Report 01-05-2024 to 31-05-2024"), desktop());
    EXPECT_EQ(delivery.path, path);
    EXPECT_TRUE(delivery.warning.isEmpty());
    EXPECT_EQ(read(path), QByteArray("PK-bytes"));
    ASSERT_EQ(offeredNames.size(), 1U);
    EXPECT_EQ(offeredNames[0], QStringLiteral("Stock 01_05.xlsx"));
    EXPECT_EQ(offeredTypes[0], excelFileType().mediaType);
    EXPECT_EQ(revealed, std::vector<QString>{path});

    const QString csvPath = dir.filePath(QStringLiteral("sales.csv"));
    chosen = csvPath;
    // A failed reveal comes after a successful save, so it must end as a warning naming the path
    // and not as an exception.
    revealWorks = false;
    const ExportDelivery csv = deliverCsv(QByteArray("a,b\n"), QStringLiteral("sales.csv"),
                                          QStringLiteral("Item Sales 01-05-2024"), desktop());
    EXPECT_EQ(read(csvPath), QByteArray("a,b\n"));
    EXPECT_EQ(offeredTypes.back(), QStringLiteral("text/csv"));
    EXPECT_TRUE(csv.warning.contains(csvPath)) << csv.warning.toStdString();
    EXPECT_FALSE(csv.warning.contains(QStringLiteral("Export failed")));
}

TEST_F(ExportDeliveryTest, FailuresAreExportErrors) {
    // Turns the outcome into text: the message of an ExportException, or a marker when nothing was
    // thrown. Another exception type is not caught here and fails the test.
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const ExportException& error) {
            return error.message();
        }
        return QStringLiteral("<no error>");
    };
    chosen = std::nullopt;
    EXPECT_EQ(message([&] { deliverWorkbook("x", "a.xlsx", "s", desktop()); }),
              QStringLiteral("Export cancelled."));
    EXPECT_EQ(message([&] { deliverCsv("x", "a.csv", "s", desktop()); }),
              QStringLiteral("Export cancelled."));
    EXPECT_TRUE(revealed.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // The cancelled calls above did record names, so the list is cleared first; staying empty
    // afterwards proves that missing bytes are refused before the dialog opens.
    offeredNames.clear();
    chosen = dir.filePath(QStringLiteral("a.xlsx"));
    EXPECT_EQ(message([&] { deliverWorkbook(QByteArray(), "a.xlsx", "s", desktop()); }),
              QStringLiteral("Could not generate Excel file."));
    EXPECT_TRUE(offeredNames.empty());

    // The chosen folder does not exist, so the write itself fails, and a failed write must not be
    // followed by a reveal.
    chosen = dir.filePath(QStringLiteral("missing/folder/a.xlsx"));
    const QString failed = message([&] { deliverWorkbook("x", "a.xlsx", "s", desktop()); });
    EXPECT_TRUE(failed.startsWith(QStringLiteral("Could not save ") + *chosen))
        << failed.toStdString();
    EXPECT_TRUE(revealed.empty());
}

} // namespace
} // namespace velmora
