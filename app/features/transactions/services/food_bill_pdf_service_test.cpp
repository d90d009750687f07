/*
 * Exercises each delivery route of the receipt service against a fake printer backend, a recording
 * link launcher and a fake uploader, plus one run through a real CUPS queue. The fixture points
 * the home folder at a temporary directory and swaps the service's message hook for a list, so a
 * test runs a delivery and then checks printer calls, saved files and messages. Several tests run
 * more than one delivery, and the later steps build on the printer remembered or the fakes set up
 * earlier, so their order matters.
 */
#include "app/features/transactions/services/food_bill_pdf_service.h"

#include "app/core/widgets/whatsapp_share_phone_dialog.h"
#include "app/features/settings/services/print_settings.h"
#include "app/features/transactions/testing/recording_links.h"
#include "platform/printing/testing/fake_printer_backend.h"
#include "platform/settings/testing/scoped_test_settings.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <utility>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using printing::PrinterEntry;
using printing::testing::FakePrinterBackend;
using testing::runTask;
using testing::waitUntil;

// One recorded message bar; ms is how long the service asked for it to stay.
struct Shown {
    QString title;
    QString message;
    int ms;
};

// The service keeps its hook and the preferred printer in statics, so the fixture sets both for
// each test and gives the hook back afterwards.
class FoodBillPdfServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to happen before the service asks for the Documents folder. With the configuration
        // folder redirected as well, Qt on Linux does not pick up the user's own Documents
        // setting, and receipts end up below the temporary home.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        // A printer remembered by an earlier test would change the order in which this one sees
        // them tried.
        PrintSettings::preferredPrinterName.reset();
        m_savedNotify = FoodBillPdfService::notify();
        // The lambda holds this, so it must not outlive the fixture; TearDown puts the saved hook
        // back for that reason.
        FoodBillPdfService::notify() = [this](const QString& t, const QString& m, int ms) {
            m_shown.append({t, m, ms});
        };
    }
    void TearDown() override { FoodBillPdfService::notify() = m_savedNotify; }

    // One item of 2 x 90 = 180, paid in cash. There is no customer name, so file names and
    // messages fall back to the table: "Table 5 - BILL-20260309-0004.pdf".
    static FoodBillPdfData bill() {
        FoodBillPdfData d;
        d.table = QStringLiteral("Table 5");
        d.items = {Map{{"name", "Masala Dosa"}, {"qty", 2}, {"price", 90}}};
        d.subtotal = 180;
        d.total = 180;
        d.cashAmount = 180;
        d.billId = QStringLiteral("BILL-20260309-0004");
        return d;
    }
    QStringList savedReceipts() const {
        // A folder that was not created yet gives an empty list, so this also works for "nothing
        // was saved".
        return QDir(FoodBillPdfService::receiptsFolder()).entryList(QDir::Files);
    }

    // Declared first and so destroyed last: the temporary home is still there while the other
    // members are torn down.
    QTemporaryDir m_home;
    settings::testing::ScopedTestSettings m_settings;
    FakePrinterBackend m_printers;
    QList<Shown> m_shown;
    FoodBillPdfService::Notify m_savedNotify;
};

TEST_F(FoodBillPdfServiceTest, WithoutAReceiptPrinterTheBillIsOnlySaved) {
    // This action returns at once: no message, no file.
    runTask(FoodBillPdfService::deliverReceiptByAction(bill(), BillReceiptAction::withoutPrint));
    EXPECT_TRUE(m_shown.isEmpty());
    EXPECT_TRUE(savedReceipts().isEmpty());

    // Neither name counts as a receipt printer, although one of them is the system default. There
    // are no candidates then and no dialog, which the empty call list below confirms.
    m_printers.printers = {{QStringLiteral("Microsoft Print to PDF"), true},
                           {QStringLiteral("OneNote (Desktop)"), false}};
    runTask(FoodBillPdfService::deliverReceiptByAction(bill(), BillReceiptAction::print));
    EXPECT_TRUE(m_printers.calls.isEmpty());
    EXPECT_EQ(savedReceipts(), QStringList{"Table 5 - BILL-20260309-0004.pdf"});
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown[0].title, "Printer not connected");
    EXPECT_EQ(m_shown[0].message,
              "Bill saved. Connect your Rugtek RP326 USB printer, then use Print again or "
              "open:\nDocuments/Velmora Receipts/Table 5 - BILL-20260309-0004.pdf");
    // Longer than a usual message, as the user has a path to read.
    EXPECT_EQ(m_shown[0].ms, 8000);
    QFile saved(QDir(FoodBillPdfService::receiptsFolder())
                    .filePath(QStringLiteral("Table 5 - BILL-20260309-0004.pdf")));
    // Checks the bytes on disk too: a PDF starts with "%PDF", so an empty or broken file would
    // fail here.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
}

// "Save PDF" of a stored bill: the file is written to the receipts folder, whatever printers
// there are, and the message bar's "Open" hands it to the system's viewer.
TEST_F(FoodBillPdfServiceTest, ASavedBillPdfIsOfferedToOpen) {
    // A receipt printer is present on purpose, to show that saving leaves it alone.
    m_printers.printers = {{QStringLiteral("RUGTEK RP326"), true}};
    // offerOpen is not replaced in this test, so the message bar is a real widget and needs a host
    // to appear in.
    ui::NavigatorHost host;
    host.resize(600, 800);
    host.show();
    testing::RecordingLinkLauncher launcher;
    // Lets the launcher accept file links; otherwise the click would lead to the "No program could
    // open" message.
    launcher.handledSchemes = {QStringLiteral("file")};
    runTask(FoodBillPdfService::deliverReceiptByAction(bill(), BillReceiptAction::savePdf));
    EXPECT_TRUE(m_printers.calls.isEmpty());
    // The offer bypasses notify(), so the recorded list stays empty even though a message bar is
    // on screen.
    EXPECT_TRUE(m_shown.isEmpty());
    EXPECT_EQ(savedReceipts(), QStringList{"Table 5 - BILL-20260309-0004.pdf"});
    const QString path = QDir(FoodBillPdfService::receiptsFolder())
                             .filePath(QStringLiteral("Table 5 - BILL-20260309-0004.pdf"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));

    auto* open = host.findChild<QPushButton*>("messageBarAction");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open");
    EXPECT_EQ(host.findChild<QLabel*>("messageBarTitle")->text(), "Bill PDF saved");
    open->click();
    // Compared in encoded form, in which the spaces of the file name appear as %20.
    EXPECT_EQ(launcher.opened, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
}

TEST_F(FoodBillPdfServiceTest, TheFirstPrinterThatTakesTheJobIsRememberedAndTriedFirst) {
    m_printers.printers = {{QStringLiteral("RUGTEK RP326"), false},
                           {QStringLiteral("EPSON TM-T82 Receipt"), false}};
    // Only the second printer accepts a painted page, so the first has to be tried and passed
    // over.
    m_printers.directWorks = {QStringLiteral("EPSON TM-T82 Receipt")};
    runTask(FoodBillPdfService::deliverReceiptForced(bill()));
    // Two direct calls and no "file:" entry: the search stopped as soon as one printer took the
    // page.
    EXPECT_EQ(m_printers.calls,
              (QStringList{"direct:RUGTEK RP326", "direct:EPSON TM-T82 Receipt"}));
    EXPECT_EQ(PrintSettings::preferredPrinterName, "EPSON TM-T82 Receipt");
    // The print job carries the same name the saved file would have.
    EXPECT_EQ(m_printers.lastJobName, "Table 5 - BILL-20260309-0004.pdf");
    // The job's page is the receipt's roll page.
    EXPECT_NEAR(m_printers.lastPage.size.width(), 80 * ReceiptPageFormat::kPointsPerMm, 1e-6);
    // A successful direct print writes no PDF; the file is needed only from the second round on.
    EXPECT_TRUE(savedReceipts().isEmpty());
    // The print is confirmed with the bill's number and the printer that took it.
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown[0].message,
              "Bill BILL-20260309-0004 sent to the printer EPSON TM-T82 Receipt.");

    // Emptied so the next check sees the second run alone. That run has a single call because the
    // remembered printer is now first and accepts at once.
    m_printers.calls.clear();
    runTask(FoodBillPdfService::deliverReceiptForced(bill()));
    EXPECT_EQ(m_printers.calls, QStringList{"direct:EPSON TM-T82 Receipt"});
}

TEST_F(FoodBillPdfServiceTest, ThenTheSavedFileByNameThenTheDialog) {
    m_printers.printers = {{QStringLiteral("Thermal A"), false},
                           {QStringLiteral("Thermal B"), true}};
    // No printer accepts painted pages here, and only Thermal B accepts a file, which forces the
    // delivery into its second round.
    m_printers.fileWorks = {QStringLiteral("Thermal B")};
    runTask(FoodBillPdfService::deliverReceiptForced(bill()));
    // Both printers are tried directly before either gets the file; the rounds are not mixed per
    // printer.
    EXPECT_EQ(m_printers.calls, (QStringList{"direct:Thermal A", "direct:Thermal B",
                                             "file:Thermal A", "file:Thermal B"}));
    EXPECT_EQ(PrintSettings::preferredPrinterName, "Thermal B");
    // One file serves both attempts of the second round.
    EXPECT_EQ(savedReceipts().size(), 1);
    ASSERT_EQ(m_printers.printedFiles.size(), 1);
    EXPECT_TRUE(
        m_printers.printedFiles[0].endsWith("/Velmora Receipts/Table 5 - BILL-20260309-0004.pdf"));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown[0].message, "Bill BILL-20260309-0004 sent to the printer Thermal B.");

    // Nothing takes it: the dialog opens, no failure message, the remembered printer stays.
    m_shown.clear();
    m_printers.dialogResult = printing::DialogPrintResult::cancelled;
    m_printers.calls.clear();
    m_printers.fileWorks.clear();
    runTask(FoodBillPdfService::deliverReceiptForced(bill()));
    // Thermal B now leads in both rounds because the first run remembered it. The dialog comes
    // last, after four refusals.
    EXPECT_EQ(m_printers.calls, (QStringList{"direct:Thermal B", "direct:Thermal A",
                                             "file:Thermal B", "file:Thermal A", "dialog"}));
    EXPECT_TRUE(m_shown.isEmpty());
    EXPECT_EQ(PrintSettings::preferredPrinterName, "Thermal B");

    // What the dialog's outcome says: a refused job is reported, a printed one confirmed.
    const std::pair<printing::DialogPrintResult, QString> outcomes[] = {
        {printing::DialogPrintResult::failed,
         "Could not print receipt: the printer did not take the job. Check the printer, then "
         "use Print again."},
        {printing::DialogPrintResult::printed, "Bill BILL-20260309-0004 sent to the printer."},
    };
    // Nothing accepts a direct or file job at this point, so each pass ends in the dialog and only
    // its result differs. The printed case names no printer, as the dialog does not report one.
    for (const auto& [result, message] : outcomes) {
        m_shown.clear();
        m_printers.dialogResult = result;
        runTask(FoodBillPdfService::deliverReceiptForced(bill()));
        ASSERT_EQ(m_shown.size(), 1) << message.toStdString();
        EXPECT_EQ(m_shown[0].title, "Receipt");
        EXPECT_EQ(m_shown[0].message, message);
    }
}

TEST_F(FoodBillPdfServiceTest, WhatsAppShareOpensTheAppLinkThenTheWebLink) {
    // Not configured: said so, nothing uploaded.
    runTask(FoodBillPdfService::shareReceiptOnWhatsApp(bill(), QStringLiteral("919876543210")));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown[0].title, "WhatsApp bill");
    EXPECT_EQ(m_shown[0].message,
              QString::fromUtf8("ImageKit is not configured. Open Settings "
                                "\u2192 Zomato / ImageKit and save your keys."));
    m_shown.clear();

    testing::FakeReceiptUploader uploader;
    testing::RecordingLinkLauncher launcher;
    // Refusing the whatsapp scheme makes the service go on to the web link.
    launcher.handledSchemes = {QStringLiteral("https")};
    // The printed copy would carry a QR code; the shared one never does.
    runTask(PrintSettings::setBillPrintShowQrCode(true));
    FoodBillPdfData data = bill();
    data.customerName = QStringLiteral("Asha");
    runTask(FoodBillPdfService::deliverReceiptByAction(
        data, BillReceiptAction::printAndShareWhatsApp, QStringLiteral("919876543210")));
    // No printers are set in this test, so the print half ends with the saved-only message. Its
    // place in the list shows that printing finishes before sharing.
    ASSERT_EQ(m_shown.size(), 2);
    EXPECT_EQ(m_shown[0].title, "Printer not connected");
    EXPECT_EQ(m_shown[1].title, "WhatsApp bill");
    EXPECT_EQ(m_shown[1].message,
              "Chat opened for +919876543210 with bill PDF link. Tap Send in WhatsApp.");
    EXPECT_EQ(m_shown[1].ms, 8000);
    // The customer's name takes the place of the table in the file name.
    ASSERT_EQ(uploader.names, QStringList{"Asha - BILL-20260309-0004.pdf"});
    // The launcher records refused links as well, so both the app link and the web link show up,
    // in the order tried.
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_TRUE(
        launcher.opened[0].startsWith("whatsapp://send?phone=919876543210&text=Thank%20you"));
    EXPECT_TRUE(launcher.opened[1].startsWith(
        "https://api.whatsapp.com/send?phone=919876543210&text=Thank%20you%20for%20visiting%20"));
    // The two %0A in front are the blank line before the bill line. The brackets stay readable
    // because the encoder leaves them as they are.
    EXPECT_TRUE(launcher.opened[1].contains("%0A%0ABill%20for%20Asha%20(BILL-20260309-0004)%0A"));

    const QString message = FoodBillPdfService::buildWhatsAppBillMessage(data, "U");
    // Index 2 is the bill line: the thanks come first, then a blank line.
    EXPECT_EQ(message.split('\n')[2], "Bill for Asha (BILL-20260309-0004)");
    EXPECT_FALSE(message.endsWith('\n'));
    FoodBillPdfData noNumber = bill();
    // With neither number nor customer name, the line names the table and drops the brackets.
    noNumber.billId.reset();
    EXPECT_EQ(FoodBillPdfService::buildWhatsAppBillMessage(noNumber, "U").split('\n')[2],
              "Bill for Table 5");
    EXPECT_EQ(FoodBillPdfService::encodeUriComponent(QString::fromUtf8("A b\n\u20B9(x)!")),
              "A%20b%0A%E2%82%B9(x)!");

    // Neither link opens.
    m_shown.clear();
    // With no scheme accepted, both links fail after the upload is done, and the message has to
    // mention both facts.
    launcher.handledSchemes.clear();
    runTask(FoodBillPdfService::shareReceiptOnWhatsApp(bill(), QStringLiteral("919876543210")));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown[0].message,
              "Bill uploaded but WhatsApp could not open. Install WhatsApp and try again.");

    // Without a number the share asks for one; cancelled, it ends silently and uploads nothing.
    ui::NavigatorHost host;
    host.resize(600, 500);
    // Gives the navigator a page for the phone dialog to open over.
    ui::Navigator::root().push({"page", [] { return new QWidget; }});
    m_shown.clear();
    // Earlier deliveries have already uploaded receipts, so the checks below compare with this
    // count and not with zero.
    const qsizetype uploads = uploader.uploads.size();
    // The task is kept instead of run to its end, since it waits for the dialog and the test has
    // to answer it first. It is finished with runTask after the click.
    auto cancelled =
        FoodBillPdfService::deliverReceiptByAction(bill(), BillReceiptAction::shareWhatsApp);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    QWidget* asking = ui::Navigator::root().currentWidget();
    ASSERT_NE(asking->findChild<WhatsAppSharePhoneDialog*>(), nullptr);
    QTest::mouseClick(asking->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    runTask(std::move(cancelled));
    EXPECT_TRUE(m_shown.isEmpty());
    EXPECT_EQ(uploader.uploads.size(), uploads);

    // The number given in the dialog is the one the chat opens for.
    launcher.handledSchemes = {QStringLiteral("https")};
    launcher.opened.clear();
    auto asked = FoodBillPdfService::shareReceiptOnWhatsApp(bill(), std::nullopt);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    asking = ui::Navigator::root().currentWidget();
    QTest::keyClicks(asking->findChild<QLineEdit*>("mobileField"), "09876543210");
    QTest::mouseClick(asking->findChild<QPushButton*>("sendButton"), Qt::LeftButton);
    // The refused number keeps the dialog open with its error visible, so the same widgets can be
    // used for the second attempt.
    EXPECT_FALSE(asking->findChild<QLabel*>("mobileError")->isHidden()); // leading 0: refused
    // setText replaces the refused entry, whereas more key clicks would have been added to it.
    asking->findChild<QLineEdit*>("mobileField")->setText("9876543210");
    QTest::mouseClick(asking->findChild<QPushButton*>("sendButton"), Qt::LeftButton);
    runTask(std::move(asked));
    EXPECT_EQ(uploader.uploads.size(), uploads + 1);
    ASSERT_FALSE(launcher.opened.isEmpty());
    // Ten digits were typed but the link has twelve: the dialog's result carries the country code
    // 91 in front.
    EXPECT_TRUE(launcher.opened.last().contains("phone=919876543210&"));
    // The root navigator is shared by the process, so the page pushed above is removed before the
    // host goes away.
    ui::Navigator::root().clear();
}

// The whole chain on the real print system: the receipt is painted onto the CUPS queue that
// scripts/test starts, and the queue's backend receives the job.
TEST_F(FoodBillPdfServiceTest, PrintsAReceiptOnTheRealQueue) {
    const QString queue = qEnvironmentVariable("VELMORA_TEST_CUPS_QUEUE");
    const QString out = qEnvironmentVariable("VELMORA_TEST_CUPS_OUT");
    // Both the queue and its output folder are needed; without them the test is skipped and not
    // failed.
    if (queue.isEmpty() || out.isEmpty()) {
        GTEST_SKIP() << "No private CUPS scheduler (scripts/test starts one).";
    }
    printing::PrinterBackend::setInstance(nullptr); // the system backend
    runTask(FoodBillPdfService::deliverReceiptForced(bill()));
    // Put back before the first ASSERT, which would leave the test early and let the system
    // backend stay active for the tests that follow.
    printing::PrinterBackend::setInstance(&m_printers);
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown[0].message, "Bill BILL-20260309-0004 sent to the printer " + queue + ".");
    EXPECT_EQ(PrintSettings::preferredPrinterName, queue);
    const QString title = QStringLiteral("Table 5 - BILL-20260309-0004.pdf");
    // Rebuilds the title as a PDF stores it: the byte order mark FE FF, then two bytes per
    // character with the high one first. The "T" (U+0054) becomes 00 54.
    QByteArray titleMarker("\xFE\xFF");
    for (const QChar c : title) {
        titleMarker.append(static_cast<char>(c.unicode() >> 8));
        titleMarker.append(static_cast<char>(c.unicode() & 0xFF));
    }
    QByteArray job;
    // The service is done once the print system has taken the job, while the queue's output
    // appears some time later. Each poll reads the files afresh, as one may still be growing. If
    // the time runs out, job stays empty and the check for "%PDF" fails.
    testing::waitUntil(
        [&] {
            for (const QString& name : QDir(out).entryList(QDir::Files)) {
                QFile file(QDir(out).filePath(name));
                file.open(QIODevice::ReadOnly);
                const QByteArray content = file.readAll();
                // The job is named after the receipt's file (the PDF's title, UTF-16BE).
                if (content.contains(titleMarker)) {
                    job = content;
                    return true;
                }
            }
            return false;
        },
        15000);
    EXPECT_TRUE(job.startsWith("%PDF"));
    // Shows that the painted page itself was accepted, without the detour through a saved file.
    EXPECT_TRUE(savedReceipts().isEmpty());
}

} // namespace
} // namespace velmora
