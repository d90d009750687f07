/*
 * Keeps the device's printing preferences in the settings store, mirrors them in process-wide
 * statics, and works out the receipt page and the ranking of installed printers. load() fills the
 * statics from the store and each setter writes the store before its static, while the getters
 * read the store directly and so do not depend on load(). Printers are judged by substrings of
 * their lower-cased names alone. receiptPrinterCandidates() combines those name tests with the
 * static preferredPrinterName, so load() has to run first for a saved preference to count.
 */
#include "app/features/settings/services/print_settings.h"

#include "platform/common/app_error.h"
#include "platform/settings/settings_store.h"

#include <functional>
#include <initializer_list>

namespace velmora {

using settings::SettingsStore;

namespace {

// Keeps a missing key (nullopt) apart from a stored empty text, which a plain getString() result
// would not show.
std::optional<QString> storedText(const char* key) {
    const auto& store = SettingsStore::instance();
    if (!store.containsKey(QLatin1String(key))) {
        return std::nullopt;
    }
    return store.getString(QLatin1String(key));
}

// Throws before the caller reaches its next statement, which is what leaves the in-memory value
// untouched when a write fails.
void check(bool written, const char* key) {
    if (!written) {
        throw AppError(
            QStringLiteral("Could not save the print setting %1.").arg(QLatin1String(key)));
    }
}

// The comparison is case-sensitive, so callers pass a lower-cased name and the parts must be
// written in lower case too.
bool containsAny(const QString& lower, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        if (lower.contains(QLatin1String(part))) {
            return true;
        }
    }
    return false;
}

// Only tvs80 and rugtek80 ask for their own make; generic80 and narrow58 leave the switch and
// accept any thermal receipt printer name.
bool matchesType(const QString& name, PosPrinterType type) {
    switch (type) {
    case PosPrinterType::tvs80:
        return PrintSettings::isTvsPrinterName(name);
    case PosPrinterType::rugtek80:
        return PrintSettings::isRugtekPrinterName(name);
    case PosPrinterType::generic80:
    case PosPrinterType::narrow58:
        break;
    }
    return PrintSettings::isThermalReceiptPrinterName(name);
}

} // namespace

QString posPrinterTypeName(PosPrinterType type) {
    switch (type) {
    case PosPrinterType::tvs80:
        return QStringLiteral("tvs80");
    case PosPrinterType::rugtek80:
        return QStringLiteral("rugtek80");
    case PosPrinterType::generic80:
        return QStringLiteral("generic80");
    case PosPrinterType::narrow58:
        return QStringLiteral("narrow58");
    }
    return QStringLiteral("rugtek80");
}

QString receiptConnectionModeName(ReceiptConnectionMode mode) {
    return mode == ReceiptConnectionMode::bluetooth ? QStringLiteral("bluetooth")
                                                    : QStringLiteral("systemPrinter");
}

// Matches against posPrinterTypeName(), so those names are the stored format: renaming one turns
// settings already saved under it into the rugtek80 default. The match is exact, so "Tvs80" also
// gives rugtek80. A new enum value must be added to this list, or it could be saved but not read
// back.
PosPrinterType PrintSettings::parsePrinterType(const std::optional<QString>& stored) {
    for (auto type : {PosPrinterType::tvs80, PosPrinterType::rugtek80, PosPrinterType::generic80,
                      PosPrinterType::narrow58}) {
        if (stored && *stored == posPrinterTypeName(type)) {
            return type;
        }
    }
    return PosPrinterType::rugtek80;
}

ReceiptConnectionMode PrintSettings::parseConnectionMode(const std::optional<QString>& stored) {
    if (stored && *stored == QLatin1String("bluetooth")) {
        return ReceiptConnectionMode::bluetooth;
    }
    return ReceiptConnectionMode::systemPrinter;
}

// A function-local static is built on first use, so other static initialisers can call this in any
// order. The starting value equals the default load() uses for a missing key; the accessors below
// follow the same pattern.
ui::Observable<bool>& PrintSettings::printPdfEnabled() {
    static ui::Observable<bool> value{false};
    return value;
}
ui::Observable<PosPrinterType>& PrintSettings::printerType() {
    static ui::Observable<PosPrinterType> value{PosPrinterType::rugtek80};
    return value;
}
ui::Observable<bool>& PrintSettings::billPdfIncludeLogos() {
    static ui::Observable<bool> value{false};
    return value;
}
ui::Observable<bool>& PrintSettings::billPrintShowQrCode() {
    static ui::Observable<bool> value{false};
    return value;
}
ui::Observable<ReceiptConnectionMode>& PrintSettings::connectionMode() {
    static ui::Observable<ReceiptConnectionMode> value{ReceiptConnectionMode::systemPrinter};
    return value;
}
ui::Observable<std::optional<QString>>& PrintSettings::bluetoothPrinterName() {
    static ui::Observable<std::optional<QString>> value;
    return value;
}

QCoro::Task<void> PrintSettings::load() {
    const auto& store = SettingsStore::instance();
    printPdfEnabled().set(store.getBool(QLatin1String(kPrintPdfEnabledKey), false));
    printerType().set(parsePrinterType(storedText(kPrinterTypeKey)));
    billPdfIncludeLogos().set(store.getBool(QLatin1String(kIncludeLogosKey), false));
    billPrintShowQrCode().set(store.getBool(QLatin1String(kShowQrCodeKey), false));
    // This and the Bluetooth MAC are plain optionals, not observables, so nothing is notified when
    // they change.
    preferredPrinterName = storedText(kPreferredPrinterKey);
    connectionMode().set(parseConnectionMode(storedText(kConnectionModeKey)));
    bluetoothPrinterMac = storedText(kBluetoothMacKey);
    bluetoothPrinterName().set(storedText(kBluetoothNameKey));
    co_return;
}

QCoro::Task<bool> PrintSettings::getPrintPdfEnabled() {
    co_return SettingsStore::instance().getBool(QLatin1String(kPrintPdfEnabledKey), false);
}
QCoro::Task<bool> PrintSettings::getBillPdfIncludeLogos() {
    co_return SettingsStore::instance().getBool(QLatin1String(kIncludeLogosKey), false);
}
QCoro::Task<bool> PrintSettings::getBillPrintShowQrCode() {
    co_return SettingsStore::instance().getBool(QLatin1String(kShowQrCodeKey), false);
}
QCoro::Task<PosPrinterType> PrintSettings::getPrinterType() {
    co_return parsePrinterType(storedText(kPrinterTypeKey));
}
QCoro::Task<ReceiptConnectionMode> PrintSettings::getConnectionMode() {
    co_return parseConnectionMode(storedText(kConnectionModeKey));
}

// Writes the text that parsePrinterType() recognises, so the choice survives the next load().
QCoro::Task<void> PrintSettings::setPrinterType(PosPrinterType type) {
    check(SettingsStore::instance().setString(QLatin1String(kPrinterTypeKey),
                                              posPrinterTypeName(type)),
          kPrinterTypeKey);
    printerType().set(type);
    co_return;
}
QCoro::Task<void> PrintSettings::setPrintPdfEnabled(bool value) {
    check(SettingsStore::instance().setBool(QLatin1String(kPrintPdfEnabledKey), value),
          kPrintPdfEnabledKey);
    printPdfEnabled().set(value);
    co_return;
}
QCoro::Task<void> PrintSettings::setBillPdfIncludeLogos(bool value) {
    check(SettingsStore::instance().setBool(QLatin1String(kIncludeLogosKey), value),
          kIncludeLogosKey);
    billPdfIncludeLogos().set(value);
    co_return;
}
QCoro::Task<void> PrintSettings::setBillPrintShowQrCode(bool value) {
    check(SettingsStore::instance().setBool(QLatin1String(kShowQrCodeKey), value), kShowQrCodeKey);
    billPrintShowQrCode().set(value);
    co_return;
}
QCoro::Task<void> PrintSettings::setPreferredPrinterName(QString name) {
    const QString trimmed = name.trimmed();
    auto& store = SettingsStore::instance();
    // A name of blanks only counts as empty. The key is removed rather than set to empty text, so
    // the next load() finds no preference at all.
    if (trimmed.isEmpty()) {
        check(store.remove(QLatin1String(kPreferredPrinterKey)), kPreferredPrinterKey);
        preferredPrinterName.reset();
    } else {
        check(store.setString(QLatin1String(kPreferredPrinterKey), trimmed), kPreferredPrinterKey);
        preferredPrinterName = trimmed;
    }
    co_return;
}

// Adds up the height in millimetres from fixed parts, 12 mm for each item line and the optional
// blocks, then converts to points. Example: rugtek80 with payment, tax, 3 lines, no logos and no
// QR code gives 88 + 14 + 36 + 30 + 12 + 12 + 24 - 10 = 206 mm.
ReceiptPageFormat PrintSettings::receiptPageFormat(PosPrinterType type, bool hasDiscount,
                                                   bool hasExtraCharge, bool hasPayment,
                                                   bool hasTax, bool includeLogos, int itemLines,
                                                   bool includeQrCode) {
    // The narrow page is 57 mm wide, not the 58 in the type's name; that is about 161.57 points.
    const double widthMm = type == PosPrinterType::narrow58 ? 57 : 80;
    double heightMm = includeLogos ? 102 : 88;
    heightMm += 14;
    heightMm += 12.0 * itemLines;
    heightMm += 30;
    heightMm += hasTax ? 12 : 0;
    heightMm += hasDiscount ? 6 : 0;
    heightMm += hasExtraCharge ? 6 : 0;
    heightMm += hasPayment ? 12 : 0;
    heightMm += 24;
    // Logos change the height in two places: 102 with them against 88 - 10 = 78 without, a
    // difference of 24 mm.
    heightMm -= includeLogos ? 0 : 10;
    heightMm += includeQrCode ? 38 : 0;
    // Margins follow the printer type, not the paper width: tvs80 has the 80 mm page but shares
    // the small margins of narrow58.
    const bool narrowMargins = type == PosPrinterType::tvs80 || type == PosPrinterType::narrow58;
    const double top = narrowMargins ? 3 : 4;
    const double bottom = narrowMargins ? 5 : 6;
    const double side = narrowMargins ? 2 : 4;
    const double k = ReceiptPageFormat::kPointsPerMm;
    // The values fill the struct by position (width, height, top, bottom, left, right), so
    // reordering its fields would silently swap measures.
    return {widthMm * k, heightMm * k, top * k, bottom * k, side * k, side * k};
}

// "fax" counts only at the start of the name or after a space, hence the leading blank in the list
// and the separate startsWith(): "Fax" and "Office Fax" match, "Telefax" does not.
bool PrintSettings::isVirtualPrinterName(const QString& name) {
    const QString l = name.toLower();
    return containsAny(l, {"onenote", "one note", "print to pdf", "microsoft print", "xps document",
                           "microsoft xps", " fax", "adobe pdf", "cutepdf", "send to", "virtual",
                           "pdf writer", "snagit"}) ||
           l.startsWith(QLatin1String("fax"));
}

bool PrintSettings::isRongtaPrinterName(const QString& name) {
    return containsAny(name.toLower(), {"rongta", "rong ta"});
}

// Rongta names count as Rugtek, so both makes share one rank among the candidates.
bool PrintSettings::isRugtekPrinterName(const QString& name) {
    return containsAny(name.toLower(),
                       {"rugtek", "rug tek", "rp326", "rp-326", "rp 326", "rp327", "rp328"}) ||
           isRongtaPrinterName(name);
}

bool PrintSettings::isTvsPrinterName(const QString& name) {
    const QString l = name.toLower();
    // Must come before the test below, because "rp-" and "rp " also occur in Rugtek names: "RUGTEK
    // RP-326" would otherwise pass as TVS.
    if (containsAny(l, {"rugtek", "rug tek", "rp326", "rp327", "rp328", "rongta"})) {
        return false;
    }
    return containsAny(l, {"tvs", "rp-", "rp ", "lp-", "lp ", "mlp"});
}

bool PrintSettings::isEpsonPrinterName(const QString& name) {
    return containsAny(name.toLower(), {"epson", "tm-t", "tm-m", "tm t", "tm m"});
}

bool PrintSettings::isThermalReceiptPrinterName(const QString& name) {
    return isTvsPrinterName(name) || isRugtekPrinterName(name) || isEpsonPrinterName(name) ||
           containsAny(name.toLower(), {"thermal", "receipt"});
}

QList<InstalledPrinter> PrintSettings::physicalPrinters(const QList<InstalledPrinter>& printers) {
    QList<InstalledPrinter> result;
    for (const auto& printer : printers) {
        if (!isVirtualPrinterName(printer.name)) {
            result.append(printer);
        }
    }
    return result;
}

// Ranks by running passes from the strongest reason to the weakest, so the order of the passes is
// the order of the result. A printer keeps the place of the first pass that accepts it.
QList<InstalledPrinter>
PrintSettings::receiptPrinterCandidates(const QList<InstalledPrinter>& printers,
                                        PosPrinterType type) {
    const QList<InstalledPrinter> physical = physicalPrinters(printers);
    QList<InstalledPrinter> result;
    if (physical.isEmpty()) {
        return result;
    }
    // The name is the identity here: of two printers with the same name only the first accepted is
    // kept.
    QSet<QString> taken;
    auto add = [&](const InstalledPrinter& printer) {
        if (!taken.contains(printer.name)) {
            result.append(printer);
            taken.insert(printer.name);
        }
    };
    // Walks the printers in their installed order, so that order decides between printers accepted
    // by the same pass.
    auto pass = [&](const std::function<bool(const InstalledPrinter&)>& accept) {
        for (const auto& printer : physical) {
            if (accept(printer)) {
                add(printer);
            }
        }
    };
    // The preferred name must match exactly, including case. It is looked up among the physical
    // printers, so a virtual or uninstalled one is passed over and the ranking goes on.
    if (preferredPrinterName && !preferredPrinterName->isEmpty()) {
        for (const auto& printer : physical) {
            if (printer.name == *preferredPrinterName) {
                add(printer);
                break;
            }
        }
    }
    // The system default leads here only if its name fits the chosen type; otherwise it waits for
    // a later pass.
    pass([&](const InstalledPrinter& p) { return p.isDefault && matchesType(p.name, type); });
    pass([](const InstalledPrinter& p) { return isRugtekPrinterName(p.name); });
    pass([](const InstalledPrinter& p) { return isEpsonPrinterName(p.name); });
    // For the other types, TVS printers still enter through the thermal pass below, mixed in
    // installed order with the remaining thermal names.
    if (type == PosPrinterType::tvs80) {
        pass([](const InstalledPrinter& p) { return isTvsPrinterName(p.name); });
    }
    pass([](const InstalledPrinter& p) { return isThermalReceiptPrinterName(p.name); });
    // Accepts a default printer whatever its name, so "HP LaserJet" as default is still offered,
    // behind the recognised ones.
    pass([](const InstalledPrinter& p) { return p.isDefault; });
    // A single physical printer is taken even when nothing speaks for it; with two or more
    // unrecognised, non-default printers the result stays empty.
    if (result.isEmpty() && physical.size() == 1) {
        add(physical.first());
    }
    return result;
}

bool PrintSettings::hasReceiptPrinter(const QList<InstalledPrinter>& printers,
                                      PosPrinterType type) {
    return !receiptPrinterCandidates(printers, type).isEmpty();
}

} // namespace velmora
