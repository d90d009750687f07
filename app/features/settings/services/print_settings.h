#pragma once

#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmora {

// The kind of receipt printer, in the order the settings screen lists them.
enum class PosPrinterType { tvs80, rugtek80, generic80, narrow58 };
enum class ReceiptConnectionMode { systemPrinter, bluetooth };

QString posPrinterTypeName(PosPrinterType type);
QString receiptConnectionModeName(ReceiptConnectionMode mode);

// A receipt page in points: width, height and margins.
struct ReceiptPageFormat {
    double width = 0;
    double height = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;

    static constexpr double kPointsPerMm = 72.0 / 25.4;
    friend bool operator==(const ReceiptPageFormat&, const ReceiptPageFormat&) = default;
};

// An installed printer as the printing facility lists it (only these two facts count here).
struct InstalledPrinter {
    QString name;
    bool isDefault = false;
    friend bool operator==(const InstalledPrinter&, const InstalledPrinter&) = default;
};

// The device's printing preferences and the rules every printed receipt depends on: the page of
// a roll printer and which installed printers count as receipt printers, in which order.
class PrintSettings {
public:
    static constexpr auto kPrintPdfEnabledKey = "print_pdf_enabled";
    static constexpr auto kPrinterTypeKey = "pos_printer_type";
    static constexpr auto kIncludeLogosKey = "bill_pdf_include_logos";
    static constexpr auto kShowQrCodeKey = "bill_print_show_qr_code";
    static constexpr auto kPreferredPrinterKey = "pos_preferred_printer_name";
    static constexpr auto kConnectionModeKey = "receipt_connection_mode";
    static constexpr auto kBluetoothMacKey = "bluetooth_printer_mac";
    static constexpr auto kBluetoothNameKey = "bluetooth_printer_name";

    static ui::Observable<bool>& printPdfEnabled();
    static ui::Observable<PosPrinterType>& printerType();
    static ui::Observable<bool>& billPdfIncludeLogos();
    static ui::Observable<bool>& billPrintShowQrCode();
    static ui::Observable<ReceiptConnectionMode>& connectionMode();
    static ui::Observable<std::optional<QString>>& bluetoothPrinterName();
    static inline std::optional<QString> preferredPrinterName;
    static inline std::optional<QString> bluetoothPrinterMac;

    [[nodiscard]] static QCoro::Task<void> load();

    [[nodiscard]] static QCoro::Task<bool> getPrintPdfEnabled();
    [[nodiscard]] static QCoro::Task<bool> getBillPdfIncludeLogos();
    [[nodiscard]] static QCoro::Task<bool> getBillPrintShowQrCode();
    [[nodiscard]] static QCoro::Task<PosPrinterType> getPrinterType();
    [[nodiscard]] static QCoro::Task<ReceiptConnectionMode> getConnectionMode();

    // Store first, then the observable; a failed write throws AppError and changes nothing.
    [[nodiscard]] static QCoro::Task<void> setPrinterType(PosPrinterType type);
    [[nodiscard]] static QCoro::Task<void> setPrintPdfEnabled(bool value);
    [[nodiscard]] static QCoro::Task<void> setBillPdfIncludeLogos(bool value);
    [[nodiscard]] static QCoro::Task<void> setBillPrintShowQrCode(bool value);
    // Trimmed; an empty name removes the key.
    [[nodiscard]] static QCoro::Task<void> setPreferredPrinterName(QString name);

    static ReceiptPageFormat receiptPageFormat(PosPrinterType type, bool hasDiscount,
                                               bool hasExtraCharge, bool hasPayment, bool hasTax,
                                               bool includeLogos, int itemLines,
                                               bool includeQrCode = false);

    static QList<InstalledPrinter> physicalPrinters(const QList<InstalledPrinter>& printers);
    static QList<InstalledPrinter> receiptPrinterCandidates(const QList<InstalledPrinter>& printers,
                                                            PosPrinterType type);
    static bool hasReceiptPrinter(const QList<InstalledPrinter>& printers, PosPrinterType type);

    static bool isVirtualPrinterName(const QString& name);
    static bool isRugtekPrinterName(const QString& name);
    static bool isRongtaPrinterName(const QString& name);
    static bool isTvsPrinterName(const QString& name);
    static bool isEpsonPrinterName(const QString& name);
    static bool isThermalReceiptPrinterName(const QString& name);

    static PosPrinterType parsePrinterType(const std::optional<QString>& stored);
    static ReceiptConnectionMode parseConnectionMode(const std::optional<QString>& stored);
};

} // namespace velmora
