/*
 * Builds the billing page from the controller's observable state and sends each change back to
 * that controller. Printer and switch changes go to it at once, while the two tax rates stay as
 * text in their fields until the save button is pressed. The tax block exists only when the
 * controller reports an admin at construction, and the stored rates are then fetched in the
 * background and written into the fields. Loading and saving can both outlast the page, so each
 * carries a watch on the page's lifetime guard.
 */
#include "app/features/settings/views/settings_billing_section_page.h"

#include "app/core/services/shell_pages.h"
#include "app/features/settings/controllers/settings_controller.h"
#include "app/features/settings/views/screen_not_built_page.h"
#include "app/features/settings/views/settings_section_pages.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

constexpr auto kTag = "SettingsBillingSectionPage";

// Makes one styled input for a rate. The validator limits typing to three digits before the point
// and six after it, so "12.5" can be typed but "1000" and "1,5" cannot. It still lets 999 through,
// which is why saveTaxSettings() checks the range. Text set from code is not held back by it.
QLineEdit* rateField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    // Digits with at most one decimal point: the text always reads as a plain decimal.
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*\\d{0,3}(\\.\\d{0,6})?\\s*")), field));
    field->setStyleSheet(QStringLiteral("QLineEdit { %1 border: 1px solid %2; border-radius: 8px; "
                                        "padding: 8px 10px; background: white; }"
                                        "QLineEdit:focus { border: 1px solid %3; }")
                             .arg(MyFont::regular(14, AppColors::bodyText).styleSheet(),
                                  AppColors::border.name(), AppColors::accent.name()));
    return field;
}

} // namespace

SettingsBillingSectionPage::SettingsBillingSectionPage(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Billing"), BackArrow::shown, parent)
    , m_controller(ui::Registry::find<SettingsController>()) {
    auto& c = m_controller;
    QList<QWidget*> rows;
    // The role is read once, here. The test before loadTaxFields() below must stay the same,
    // because both tax fields remain null when this block is skipped.
    if (c.isAdmin()) {
        rows.append(buildTaxBlock());
    }

    auto* printer = new QWidget(this);
    auto* printerLayout = new QVBoxLayout(printer);
    printerLayout->setContentsMargins(0, 12, 0, 4);
    printerLayout->setSpacing(4);
    auto* printerHeading =
        settingsHeading(QStringLiteral("Receipt printer"),
                        QStringLiteral("Paper width for billing receipts (USB thermal)"), printer);
    printerHeading->setContentsMargins(16, 0, 16, 0);
    printerLayout->addWidget(printerHeading);
    // The order here must match both the radio entries below and the numeric values of
    // PosPrinterType: a click turns the row index into types[index], while the checked row is
    // found by casting the stored type to an int. Static storage lets the click handler use the
    // array after the constructor has returned.
    static const PosPrinterType types[] = {PosPrinterType::tvs80, PosPrinterType::rugtek80,
                                           PosPrinterType::generic80, PosPrinterType::narrow58};
    auto* radios = new SettingsRadioList(
        {
            {QStringLiteral("printerType_tvs80"), QStringLiteral("TVS Printer (80mm)"),
             QStringLiteral("Optimized for TVS RP / LP / MLP thermal series")},
            {QStringLiteral("printerType_rugtek80"), QStringLiteral("Rugtek RP326 (80mm)"),
             QStringLiteral("Rugtek RP326 / RP327 / RP328 and Rongta USB printers")},
            {QStringLiteral("printerType_generic80"), QStringLiteral("Generic POS (80mm)"),
             QStringLiteral("Epson, Rugtek & other 80mm USB thermal printers")},
            {QStringLiteral("printerType_narrow58"), QStringLiteral("Narrow POS (58mm)"),
             QStringLiteral("58mm thermal roll printers")},
        },
        [&c] { return static_cast<int>(c.printerType.value()); },
        [&c](int index) {
            runDetached(c.setPrinterType(types[index]), QString::fromLatin1(kTag),
                        QStringLiteral("Changing the printer type"));
        },
        printer);
    // The radio list keeps no choice of its own to update here; refresh() makes it ask the getter
    // above again, so a change made elsewhere shows up as well.
    c.printerType.bind(this, [radios](PosPrinterType) { radios->refresh(); });
    printerLayout->addWidget(radios);
    rows.append(printer);

    // Each of the three switches pairs an observable, which supplies the shown value, with a
    // setter that returns the task storing the new one.
    rows.append(boundSwitchRow(
        QStringLiteral("billLogosRow"), AppIcon::restaurant, QStringLiteral("Logos on bill PDF"),
        QStringLiteral("Show restaurant logo on PDF bills and Bluetooth thermal receipts"),
        c.billPdfIncludeLogos, [&c](bool v) { return c.setBillPdfIncludeLogos(v); }, this));
    rows.append(boundSwitchRow(
        QStringLiteral("billQrCodeRow"), AppIcon::qrCode,
        QStringLiteral("Show QR Code on Printed Bill"),
        QStringLiteral("Print the restaurant QR code at the bottom of Bluetooth, USB, and other "
                       "physical bills. WhatsApp receipts stay without it."),
        c.billPrintShowQrCode, [&c](bool v) { return c.setBillPrintShowQrCode(v); }, this));
    rows.append(boundSwitchRow(
        QStringLiteral("autoPrintRow"), AppIcon::print, QStringLiteral("Auto-print after billing"),
        QStringLiteral("Print receipt automatically when billing completes (without choosing "
                       "Print in dialog)"),
        c.printPdfEnabled, [&c](bool v) { return c.setPrintPdfEnabled(v); }, this));
    auto* customers =
        new SettingsNavRow(AppIcon::mail, QStringLiteral("WhatsApp bill customers"),
                           QStringLiteral("Names and mobile numbers saved from billing"), [] {
                               openSettingsScreen(QString::fromLatin1(settingsScreenBillCustomers),
                                                  QStringLiteral("WhatsApp bill customers"));
                           });
    customers->setObjectName(QStringLiteral("billCustomersRow"));
    rows.append(customers);
    addToBody(new SettingsGroupedSection(rows, this));

    // Comes last because the load writes into the fields that buildTaxBlock() created.
    if (c.isAdmin()) {
        loadTaxFields();
    }
}

ui::RouteSpec SettingsBillingSectionPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName),
                         [] { return new SettingsBillingSectionPage; }};
}

// Creates the two rate fields and the save button, and stores them in members for loading and
// saving. It must run at most once per page, since a second call would repoint those members at
// new widgets.
QWidget* SettingsBillingSectionPage::buildTaxBlock() {
    auto* block = new QWidget(this);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(settingsHeading(QStringLiteral("CGST & SGST"),
                                      QStringLiteral("Applied on final billing (0 = hidden)"),
                                      block));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    // Adds a labelled column and returns its field. The equal stretch of 1 gives both columns the
    // same share of the width.
    const auto addField = [&](const QString& name, const QString& label) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(AppStyle::label(label, MyFont::semiBold(AppColors::navy, 12), block));
        auto* field = rateField(name, block);
        column->addWidget(field);
        fields->addLayout(column, 1);
        return field;
    };
    m_cgstField = addField(QStringLiteral("cgstField"), QStringLiteral("CGST %"));
    m_sgstField = addField(QStringLiteral("sgstField"), QStringLiteral("SGST %"));
    layout->addLayout(fields);
    m_saveButton = new SettingsSaveButton(QStringLiteral("Save GST"), block);
    m_saveButton->setObjectName(QStringLiteral("saveGstButton"));
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { saveTaxSettings(); });
    // The button follows the controller's flag rather than its own clicks. Calling back at once
    // matters when the page is opened while a save is already running: the button then starts in
    // its saving state.
    m_controller.isSavingTax.bind(
        this, [button = m_saveButton](bool saving) { button->setSaving(saving); },
        ui::Observable<bool>::Initial::callNow);
    layout->addWidget(m_saveButton, 0, Qt::AlignRight);
    return block;
}

// Picks one of three forms by value: 0 gives "0", 9.0 gives "9" and 18.25 gives "18.25". Negative
// zero compares equal to 0, so it never shows a minus sign.
QString SettingsBillingSectionPage::formatTaxField(double percentage) {
    if (percentage == 0) {
        return QStringLiteral("0");
    }
    // The finite check and the 1e15 bound keep the cast to qint64 within range. Larger whole
    // numbers take the general path below.
    if (std::isfinite(percentage) && percentage == std::trunc(percentage) &&
        std::abs(percentage) < 1e15) {
        return QString::number(static_cast<qint64>(percentage));
    }
    // The 'f' format avoids exponents, which the field's validator has no pattern for, and the
    // shortest precision avoids padding such as "2.500000".
    return QString::number(percentage, 'f', QLocale::FloatingPointShortest);
}

// Reads with the C locale so that the point is the decimal separator whatever the system language:
// " 2.5 " gives 2.5. The NaN test is needed because Qt can parse the text "nan" successfully.
double SettingsBillingSectionPage::parseTaxField(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && !std::isnan(value) ? value : 0;
}

// The coroutine takes the page, the watch and the controller as parameters, not as captures.
// Parameters are copied into the coroutine frame, while captures would die with the temporary
// lambda at the end of this statement, before the load resumes.
void SettingsBillingSectionPage::loadTaxFields() {
    auto watch = m_lifetime.watch();
    runDetached(
        [](SettingsBillingSectionPage* page, LifetimeGuard::Watch alive,
           SettingsController& c) -> QCoro::Task<void> {
            co_await c.loadTaxSettings();
            // The page may have been closed during the wait, so its fields must not be touched
            // until the watch has confirmed that it still exists.
            if (!alive) {
                co_return;
            }
            page->m_cgstField->setText(formatTaxField(c.cgstPercentage.value()));
            page->m_sgstField->setText(formatTaxField(c.sgstPercentage.value()));
        }(this, watch, m_controller),
        QString::fromLatin1(kTag), QStringLiteral("Loading the tax rates"));
}

// Ignores the request while a save is running, then parses and checks both rates before the
// controller is asked to store anything. One bad rate therefore stops both: 18 with 100.01 shows
// the range message and writes neither.
void SettingsBillingSectionPage::saveTaxSettings() {
    if (m_controller.isSavingTax.value()) {
        return;
    }
    const double cgst = parseTaxField(m_cgstField->text());
    const double sgst = parseTaxField(m_sgstField->text());
    if (!SettingsController::isValidTaxRate(cgst) || !SettingsController::isValidTaxRate(sgst)) {
        showSettingsMessage(QString::fromLatin1(kOutOfRange), SettingsMessageTone::plain);
        return;
    }
    // The watch goes along with the task because the outcome arrives later, when this page may be
    // gone.
    auto save = m_controller.saveTaxSettings(cgst, sgst);
    runSettingsSave(std::move(save), m_lifetime.watch(), QString::fromLatin1(kSaved),
                    QString::fromLatin1(kSaveFailed), QString::fromLatin1(kTag));
}

} // namespace velmora
