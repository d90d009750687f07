/*
 * Checks how print settings are stored and parsed, the receipt page sizes, and the ranking of
 * receipt printers. The tests that touch settings open a ScopedTestSettings first and drive the
 * coroutine methods through runTask(). The ranking test runs a table of cases and sets
 * preferredPrinterName directly, since receiptPrinterCandidates() reads that static and not the
 * store.
 */
#include "app/features/settings/services/print_settings.h"

#include "platform/settings/testing/scoped_test_settings.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

// Reduces the printers to their names in order, so a comparison checks ranking and duplicates at
// once.
QStringList names(const QList<InstalledPrinter>& printers) {
    QStringList result;
    for (const auto& p : printers) {
        result.append(p.name);
    }
    return result;
}

TEST(PrintSettingsTest, StoredNamesAndPreferredPrinter) {
    settings::testing::ScopedTestSettings scoped;
    // The capital T makes this an unknown name, so load() has to fall back to rugtek80.
    scoped.store().setString(PrintSettings::kPrinterTypeKey, "Tvs80");
    runTask(PrintSettings::load());
    EXPECT_EQ(PrintSettings::printerType().value(), PosPrinterType::rugtek80);
    EXPECT_EQ(runTask(PrintSettings::getConnectionMode()), ReceiptConnectionMode::systemPrinter);
    runTask(PrintSettings::setPrinterType(PosPrinterType::tvs80));
    EXPECT_EQ(runTask(PrintSettings::getPrinterType()), PosPrinterType::tvs80);

    // The outer blanks must go from both the stored text and the static.
    runTask(PrintSettings::setPreferredPrinterName("  Counter Printer "));
    EXPECT_EQ(scoped.store().getString(PrintSettings::kPreferredPrinterKey), "Counter Printer");
    EXPECT_EQ(PrintSettings::preferredPrinterName, "Counter Printer");
    // Three blanks trim to nothing, which removes the key and clears the static.
    runTask(PrintSettings::setPreferredPrinterName("   "));
    EXPECT_FALSE(scoped.store().containsKey(PrintSettings::kPreferredPrinterKey));
    EXPECT_FALSE(PrintSettings::preferredPrinterName);
}

TEST(PrintSettingsTest, ReceiptPageFormats) {
    const double k = ReceiptPageFormat::kPointsPerMm;
    const auto narrow = PrintSettings::receiptPageFormat(PosPrinterType::narrow58, false, false,
                                                         false, false, false, 0);
    EXPECT_DOUBLE_EQ(narrow.width, 161.5748031496063);
    // With every option off and no lines: 88 + 14 + 30 + 24 - 10 = 146 mm.
    EXPECT_DOUBLE_EQ(narrow.height, 146 * k);
    EXPECT_DOUBLE_EQ(narrow.marginTop, 3 * k);
    EXPECT_DOUBLE_EQ(narrow.marginBottom, 5 * k);
    EXPECT_DOUBLE_EQ(narrow.marginLeft, 2 * k);
    const auto generic = PrintSettings::receiptPageFormat(PosPrinterType::generic80, false, false,
                                                          false, false, true, 0, true);
    EXPECT_DOUBLE_EQ(generic.width, 80 * k);
    // With logos and a QR code: 102 + 14 + 30 + 24 + 38 = 208 mm; the 10 mm cut does not apply.
    EXPECT_DOUBLE_EQ(generic.height, 208 * k);
    EXPECT_DOUBLE_EQ(generic.marginRight, 4 * k);
    const auto example = PrintSettings::receiptPageFormat(PosPrinterType::rugtek80, false, false,
                                                          true, true, false, 3);
    EXPECT_DOUBLE_EQ(example.height, 206 * k);
}

TEST(PrintSettingsTest, ReceiptPrinterCandidates) {
    settings::testing::ScopedTestSettings scoped;
    // The static outlives a single test, so it is cleared here and again after the loop.
    PrintSettings::preferredPrinterName.reset();
    struct Case {
        QList<InstalledPrinter> printers;
        PosPrinterType type;
        std::optional<QString> preferred;
        QStringList expected;
    };
    // In the TVS case the default "HP LaserJet" does not fit the type, so it misses the early
    // default pass and comes last. One unknown printer is accepted alone, but two unknown ones
    // give an empty list.
    const Case cases[] = {
        {{{"Microsoft Print to PDF", true}, {"OneNote (Desktop)", false}, {"Fax", false}},
         PosPrinterType::rugtek80,
         std::nullopt,
         {}},
        {{{"EPSON TM-T82 Receipt", false}, {"RUGTEK RP326", false}},
         PosPrinterType::rugtek80,
         std::nullopt,
         {"RUGTEK RP326", "EPSON TM-T82 Receipt"}},
        {{{"EPSON TM-T82 Receipt", false}, {"RUGTEK RP326", false}},
         PosPrinterType::rugtek80,
         QString("EPSON TM-T82 Receipt"),
         {"EPSON TM-T82 Receipt", "RUGTEK RP326"}},
        {{{"TVS RP 3160 Gold", false}, {"HP LaserJet", true}},
         PosPrinterType::tvs80,
         std::nullopt,
         {"TVS RP 3160 Gold", "HP LaserJet"}},
        {{{"Office Laser", false}}, PosPrinterType::rugtek80, std::nullopt, {"Office Laser"}},
        {{{"Office Laser", false}, {"Back Laser", false}},
         PosPrinterType::rugtek80,
         std::nullopt,
         {}},
        {{{"Thermal Receipt", false}, {"Thermal Receipt", false}},
         PosPrinterType::generic80,
         std::nullopt,
         {"Thermal Receipt"}},
    };
    for (const auto& c : cases) {
        PrintSettings::preferredPrinterName = c.preferred;
        EXPECT_EQ(names(PrintSettings::receiptPrinterCandidates(c.printers, c.type)), c.expected)
            << names(c.printers).join(", ").toStdString();
        // Must agree with the list for the same preference, which is still set at this point.
        EXPECT_EQ(PrintSettings::hasReceiptPrinter(c.printers, c.type), !c.expected.isEmpty());
    }
    PrintSettings::preferredPrinterName.reset();
    EXPECT_TRUE(PrintSettings::isRugtekPrinterName("RP-326"));
    // The TVS exclusion list has "rp326" but not "rp 326", so the spaced form counts as TVS
    // through "rp ".
    EXPECT_TRUE(PrintSettings::isTvsPrinterName("RP 326 USB"));
}

} // namespace
} // namespace velmora
