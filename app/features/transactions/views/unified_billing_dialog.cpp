/*
 * Settles one order: it shows the lines with taxes, discount and total, takes the payment split,
 * the customer and the kind of delivery, then stores the bill and hands back a result. The amounts
 * live in a billing controller; a handler passes the input to it and calls refresh(), which writes
 * the controller's state back into the widgets. confirm() works in two stages, first storing the
 * bill and then calling onSubmit. The stored bill and its draft stay in members, so pressing again
 * after a failed second stage does not store it twice. The result is set before the close callback
 * runs, so it can be read from there.
 */
#include "app/features/transactions/views/unified_billing_dialog.h"

#include "app/core/utils/phone_number_rule.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/receipt_links.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

namespace {

// A scroll area that asks for the whole height of its content, so that the dialog around it grows
// toward the window's height before anything scrolls.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea caps its own hint however tall the content is, so the height is replaced by the
    // content's plus the frame at top and bottom. The width stays as the base class gives it, and
    // without a content widget so does the height.
    QSize sizeHint() const override {
        QSize size = QScrollArea::sizeHint();
        if (const QWidget* content = widget()) {
            size.setHeight(content->sizeHint().height() + 2 * frameWidth());
        }
        return size;
    }
};

// Rounds by the same rule that confirm() uses for the stored subtotal, discount and extra, so that
// screen and bill agree.
QString rupees(double amount) {
    return QStringLiteral("\u20B9") +
           QString::number(BillingDialogController::roundHalfAway(amount));
}

QLabel* label(const QString& text, const ui::TextStyle& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    style.applyTo(l);
    return l;
}

// Through value the caller gets the right-hand label to rewrite later. The label is a child of the
// returned widget and dies with it, and refresh() relies on that parentage to hide a whole row.
QWidget* row(const QString& left, const QString& right, QWidget* parent, QLabel** value = nullptr,
             const QString& valueName = QString()) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(label(left, MyFont::regular(13), w));
    h->addStretch(1);
    QLabel* v = label(right, MyFont::semiBold(AppColors::navy, 13), w);
    v->setObjectName(valueName);
    h->addWidget(v);
    if (value) {
        *value = v;
    }
    return w;
}

// Checkable on its own only; that just one of several is checked comes from the button group it is
// added to.
QPushButton* choice(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #c9ced8; border-radius: 8px; background: white; "
        "padding: 4px 8px; } QPushButton:checked { border: 2px solid #F57C35; "
        "background: #FFF1E8; font-weight: 600; }"));
    return b;
}

QLineEdit* field(const QString& placeholder, const QString& name, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setPlaceholderText(placeholder);
    f->setMinimumHeight(32);
    return f;
}

} // namespace

// Gives a widget in every case, hidden when there is no tax to list, so a caller can add it to a
// layout without a test.
QWidget* makeTaxSummaryRows(const TaxBreakdown& tax, int gap, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("taxRows"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(gap);
    // Less than 1 rupee of tax in total is not listed.
    if (tax.cgstAmount() + tax.sgstAmount() < 1) {
        w->hide();
        return w;
    }
    // The CGST label needs both a rate and an amount. An amount without a rate still has to
    // appear, so 30 at a rate of 0 is listed as plain "Tax".
    if (tax.cgstPercentage() > 0 && tax.cgstAmount() > 0) {
        v->addWidget(row(
            QStringLiteral("CGST (%1%)").arg(TaxCalculator::formatPercent(tax.cgstPercentage())),
            rupees(static_cast<double>(tax.cgstAmount())), w));
    } else if (tax.cgstAmount() > 0 && tax.cgstPercentage() == 0) {
        v->addWidget(row(QStringLiteral("Tax"), rupees(static_cast<double>(tax.cgstAmount())), w));
    }
    if (tax.sgstPercentage() > 0 && tax.sgstAmount() > 0) {
        v->addWidget(row(
            QStringLiteral("SGST (%1%)").arg(TaxCalculator::formatPercent(tax.sgstPercentage())),
            rupees(static_cast<double>(tax.sgstAmount())), w));
    }
    return w;
}

// The controller is built from m_inputs because the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so m_inputs has to stay declared before
// m_controller.
UnifiedBillingDialog::UnifiedBillingDialog(Inputs inputs, Close close, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_close(std::move(close))
    , m_controller(m_inputs.lines, m_inputs.cgstPercentage, m_inputs.sgstPercentage) {
    setObjectName(QStringLiteral("billingDialog"));
    setAttribute(Qt::WA_StyledBackground);
    build();
    // Fills the texts that build() leaves empty and checks the buttons of the initial payment mode
    // and delivery.
    refresh();
}

// Runs once: header, notices, the scrolling middle, the footer, and the connections last, when the
// widgets they name exist. Amounts that can change are left blank for refresh().
void UnifiedBillingDialog::build() {
    setMaximumWidth(420);
    setMinimumWidth(380);
    setMinimumHeight(560);
    setStyleSheet(
        QStringLiteral("QWidget#billingDialog { background: white; border-radius: 14px; }"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(8);

    // Header.
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(
        label(QStringLiteral("Billing Summary"), MyFont::bold(AppColors::navy, 17), this));
    if (!m_inputs.tableName.isEmpty()) {
        QLabel* name = label(m_inputs.tableName, MyFont::regular(13), this);
        name->setObjectName(QStringLiteral("orderName"));
        titles->addWidget(name);
    }
    // No name and a blank name are treated alike: the line is left out.
    const QString addedBy = m_inputs.addedByUserName.value_or(QString()).trimmed();
    if (!addedBy.isEmpty()) {
        QLabel* by = label(QStringLiteral("Added By: ") + addedBy, MyFont::regular(12), this);
        by->setObjectName(QStringLiteral("addedBy"));
        titles->addWidget(by);
    }
    header->addLayout(titles, 1);
    m_totalChip = label(QString(), MyFont::bold(AppColors::white, 15), this);
    m_totalChip->setObjectName(QStringLiteral("totalChip"));
    m_totalChip->setStyleSheet(QStringLiteral(
        "background: #1A3A5C; color: white; border-radius: 12px; padding: 4px 10px;"));
    header->addWidget(m_totalChip);
    // Shares its place in the header with the total chip; refresh() shows one or the other,
    // depending on whether the total is being edited.
    m_manualTotal = field(QString(), QStringLiteral("manualTotalField"), this);
    m_manualTotal->setAlignment(Qt::AlignCenter);
    m_manualTotal->setMaximumWidth(110);
    // The pattern also lets through an empty text and a lone minus sign, so what reaches
    // setManualTotalText() is text and not yet a number.
    m_manualTotal->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*")), m_manualTotal));
    header->addWidget(m_manualTotal);
    m_editTotal = new QPushButton(this);
    m_editTotal->setObjectName(QStringLiteral("editTotalButton"));
    m_editTotal->setFixedSize(32, 32);
    header->addWidget(m_editTotal);
    auto* closeButton = new QPushButton(this);
    closeButton->setIcon(AppStyle::icon(AppIcon::close, AppColors::navy, 18));
    closeButton->setToolTip(QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setFixedSize(32, 32);
    header->addWidget(closeButton);
    root->addLayout(header);

    QStringList notices;
    if (!m_inputs.addedByOtherDevices.isEmpty()) {
        notices.append(QStringLiteral("Added on another device since this order was opened, not "
                                      "on this bill; they stay on the order: ") +
                       m_inputs.addedByOtherDevices.join(QStringLiteral(", ")));
    }
    if (!m_inputs.goneElsewhere.isEmpty()) {
        notices.append(QStringLiteral("Already on a bill or taken off meanwhile, not on "
                                      "this bill: ") +
                       m_inputs.goneElsewhere.join(QStringLiteral(", ")));
    }
    // Placed above the scrolling part, so it stays in view however long the bill is.
    if (!notices.isEmpty()) {
        QLabel* notice = label(notices.join(u'\n'), MyFont::semiBold(AppColors::accent, 12), this);
        notice->setObjectName(QStringLiteral("freshLinesNotice"));
        notice->setWordWrap(true);
        root->addWidget(notice);
    }

    // The middle part scrolls, once the dialog has grown to what the window allows.
    auto* scroll = new FittingScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto* lines = new QWidget(body);
    lines->setObjectName(QStringLiteral("billedLines"));
    auto* lv = new QVBoxLayout(lines);
    lv->setContentsMargins(6, 4, 6, 4);
    lv->setSpacing(0);
    // The rows are drawn here once and refresh() does not touch them, so the controller's lines
    // must not change while the dialog is open.
    for (const OrderLine& line : m_controller.lines()) {
        // The fields of a line are loosely typed, so each has a fallback: no name shows "-", a
        // price or quantity that is not a number counts as 0, and a quantity of 2.7 is cut to 2.
        const docstore::Value nameValue = line.field(QStringLiteral("name"));
        const QString name = nameValue.isNull() ? QStringLiteral("-") : nameValue.toString();
        const docstore::Value qtyValue = line.field(QStringLiteral("qty"));
        const qint64 qty =
            qtyValue.isNumber() ? static_cast<qint64>(std::trunc(qtyValue.toDouble())) : 0;
        const docstore::Value priceValue = line.field(QStringLiteral("price"));
        const double price = priceValue.isNumber() ? priceValue.toDouble() : 0;
        auto* r = new QWidget(lines);
        r->setObjectName(QStringLiteral("billedLine"));
        // The box height below is worked out from the same 34 px; change both together.
        r->setFixedHeight(34);
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(label(name, MyFont::regular(13), r), 1);
        h->addWidget(label(QStringLiteral("\u00D7%1").arg(qty), MyFont::regular(13), r));
        h->addWidget(label(QStringLiteral("\u20B9%1")
                               .arg(QString::number(static_cast<double>(qty) * price, 'f', 0)),
                           MyFont::semiBold(AppColors::navy, 13), r));
        lv->addWidget(r);
    }
    auto* linesScroll = new QScrollArea(body);
    // Room for every line up to five (the rows, the box's margins and its frame), so that two or
    // three lines never scroll; more scroll inside the box.
    const int boxHeight = std::clamp(34 * static_cast<int>(m_controller.lines().size()), 68, 170) +
                          8 + 2 * linesScroll->frameWidth();
    linesScroll->setWidget(lines);
    linesScroll->setWidgetResizable(true);
    // One line gives 34, raised to 68, plus 8 for the margins: 76 px and the frame. Three lines
    // give 102 + 8 = 110. Seven would need 238, are cut to 170 and scroll within 178.
    linesScroll->setFixedHeight(boxHeight);
    linesScroll->setStyleSheet(
        QStringLiteral("QScrollArea { border: 1px solid #e3e6ee; border-radius: 8px; }"));
    v->addWidget(linesScroll);

    v->addWidget(row(QStringLiteral("Subtotal"), QString(), body, &m_subtotal,
                     QStringLiteral("subtotalValue")));
    // Drawn once from the tax breakdown at opening; unlike subtotal and extra, these rows are not
    // rewritten by refresh().
    m_taxRows = makeTaxSummaryRows(m_controller.taxBreakdown(), 8, body);
    v->addWidget(m_taxRows);
    QWidget* extraRow =
        row(QStringLiteral("Extra"), QString(), body, &m_extra, QStringLiteral("extraValue"));
    extraRow->setObjectName(QStringLiteral("extraRow"));
    v->addWidget(extraRow);

    auto* discount = new QGridLayout();
    discount->addWidget(label(QStringLiteral("Discount Amount"), MyFont::regular(12), body), 0, 0);
    discount->addWidget(label(QStringLiteral("Discount Percentage (%)"), MyFont::regular(12), body),
                        0, 1);
    m_discountAmount = field(QString(), QStringLiteral("discountAmountField"), body);
    m_discountAmount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), m_discountAmount));
    m_discountPercent = field(QString(), QStringLiteral("discountPercentField"), body);
    // Filters characters, not values: "1.5.2" passes too, so applyDiscountPercent() receives raw
    // text.
    m_discountPercent->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9.]*")), m_discountPercent));
    discount->addWidget(m_discountAmount, 1, 0);
    discount->addWidget(m_discountPercent, 1, 1);
    v->addLayout(discount);

    v->addWidget(
        label(QStringLiteral("Customer Name"), MyFont::semiBold(AppColors::navy, 13), body));
    m_customerName =
        field(QStringLiteral("Customer name"), QStringLiteral("customerNameField"), body);
    // The table name serves as a first suggestion; what stands in the field at confirmation goes
    // on the bill.
    m_customerName->setText(m_inputs.tableName);
    v->addWidget(m_customerName);
    v->addWidget(
        label(QStringLiteral("Mobile Number"), MyFont::semiBold(AppColors::navy, 13), body));
    m_mobile =
        field(QStringLiteral("10-digit mobile (optional)"), QStringLiteral("mobileField"), body);
    // Two more than the ten digits the hint asks for. The number is checked in confirm(), and only
    // for a delivery by WhatsApp.
    m_mobile->setMaxLength(12);
    m_mobile->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_mobile));
    // A take-away named with the customer's number ("Priya 9812345678") offers that number.
    m_mobile->setText(PhoneNumberRule::mobileIn(m_inputs.tableName));
    v->addWidget(m_mobile);

    v->addWidget(
        label(QStringLiteral("Payment Mode"), MyFont::semiBold(AppColors::navy, 13), body));
    auto* modes = new QHBoxLayout();
    m_paymentGroup = new QButtonGroup(this);
    const std::pair<QString, BillingDialogController::PaymentMode> modeList[] = {
        {QStringLiteral("Cash"), BillingDialogController::PaymentMode::cash},
        {QStringLiteral("Online"), BillingDialogController::PaymentMode::online},
        {QStringLiteral("Both"), BillingDialogController::PaymentMode::both}};
    for (const auto& [text, mode] : modeList) {
        // The object name is made from the caption, "paymentCash" for one, so rewording a caption
        // also renames its button.
        QPushButton* b = choice(text, QStringLiteral("payment") + text, body);
        // The mode's number is the button's id: idClicked gives it back as a mode, and refresh()
        // finds the button by it. No mode may have the value -1, which the group takes as a
        // request to assign an id itself.
        m_paymentGroup->addButton(b, static_cast<int>(mode));
        modes->addWidget(b);
    }
    v->addLayout(modes);
    // Takes the two parts of a split payment; refresh() shows it for the mode "Both" only.
    m_splitRow = new QWidget(body);
    auto* split = new QHBoxLayout(m_splitRow);
    split->setContentsMargins(0, 0, 0, 0);
    m_cash = field(QStringLiteral("Cash \u20B9"), QStringLiteral("cashField"), m_splitRow);
    m_online = field(QStringLiteral("Online \u20B9"), QStringLiteral("onlineField"), m_splitRow);
    // Cash and online parts take digits only: a part is never negative.
    for (QLineEdit* f : {m_cash, m_online}) {
        f->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
    }
    // Each part keeps its name above it once a number is typed over the hint.
    for (const auto& [caption, f] : {std::pair{QStringLiteral("Cash"), m_cash},
                                     std::pair{QStringLiteral("Online"), m_online}}) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        QLabel* name = label(caption, MyFont::regular(12, AppColors::muted), m_splitRow);
        name->setObjectName(f->objectName() + QStringLiteral("Label"));
        column->addWidget(name);
        column->addWidget(f);
        split->addLayout(column);
    }
    v->addWidget(m_splitRow);

    v->addWidget(
        label(QStringLiteral("Bill Delivery"), MyFont::semiBold(AppColors::navy, 13), body));
    m_deliveryGroup = new QButtonGroup(this);
    auto* delivery = new QGridLayout();
    const std::tuple<QString, QString, BillReceiptAction> deliveries[] = {
        {QStringLiteral("No Print"), QStringLiteral("deliveryNoPrint"),
         BillReceiptAction::withoutPrint},
        {QStringLiteral("Print"), QStringLiteral("deliveryPrint"), BillReceiptAction::print},
        {QStringLiteral("WhatsApp"), QStringLiteral("deliveryWhatsApp"),
         BillReceiptAction::shareWhatsApp},
        {QStringLiteral("WhatsApp && Print"), QStringLiteral("deliveryWhatsAppPrint"),
         BillReceiptAction::printAndShareWhatsApp}};
    int index = 0;
    for (const auto& [text, name, action] : deliveries) {
        QPushButton* b = choice(text, name, body);
        m_deliveryGroup->addButton(b, static_cast<int>(action));
        // Fills two columns row by row: the third button, index 2, goes to row 1, column 0.
        delivery->addWidget(b, index / 2, index % 2);
        ++index;
    }
    v->addLayout(delivery);
    v->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout();
    // A doubled ampersand shows as one; a single one would mark a keyboard shortcut. The delivery
    // captions above do the same.
    m_confirmPaid = new QPushButton(QStringLiteral("Confirm && Paid"), this);
    m_confirmPaid->setObjectName(QStringLiteral("confirmPaidButton"));
    m_saveWithoutServing = new QPushButton(QStringLiteral("Save Without Serving"), this);
    m_saveWithoutServing->setObjectName(QStringLiteral("saveWithoutServingButton"));
    for (QPushButton* b : {m_confirmPaid, m_saveWithoutServing}) {
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        footer->addWidget(b);
    }
    m_confirmPaid->setStyleSheet(QStringLiteral(
        "QPushButton { background: #F57C35; color: white; border-radius: 8px; font-weight: 700; }"
        "QPushButton:disabled { background: #f3c2a4; }"));
    m_saveWithoutServing->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1A3A5C; color: white; border-radius: 8px; font-weight: 700; }"
        "QPushButton:disabled { background: #9fb0c2; }"));
    // Without it, "Save Without Serving" is the one way left to finish.
    m_confirmPaid->setVisible(!m_inputs.hidePaidOption);
    root->addLayout(footer);

    // Handlers.
    connect(closeButton, &QPushButton::clicked, this, [this] { m_close(); });
    // One button both starts and applies the editing. The controller is asked again after
    // refresh(), because the click may have ended it, and the focus is set only then, as refresh()
    // is what makes the field visible.
    connect(m_editTotal, &QPushButton::clicked, this, [this] {
        if (m_controller.isEditingTotal()) {
            m_controller.applyManualTotal();
        } else {
            m_controller.startEditingTotal();
        }
        refresh();
        if (m_controller.isEditingTotal()) {
            m_manualTotal->setFocus();
        }
    });
    // textEdited fires for typing only. refresh() writes the controller's text back with
    // setText(), and with textChanged that would come in as another entry and call refresh()
    // again. The discount and payment fields depend on the same difference.
    connect(m_manualTotal, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_controller.setManualTotalText(text);
        refresh();
    });
    connect(m_manualTotal, &QLineEdit::returnPressed, this, [this] {
        m_controller.applyManualTotal();
        refresh();
    });
    // refresh() writes both discount fields, so whatever the controller makes of the percentage
    // shows while the amount is being typed.
    connect(m_discountAmount, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_controller.applyDiscountAmount(text);
        refresh();
    });
    connect(m_discountPercent, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_controller.applyDiscountPercent(text);
        refresh();
    });
    connect(m_cash, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_controller.setCashText(text);
        refresh();
    });
    connect(m_online, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_controller.setOnlineText(text);
        refresh();
    });
    // idClicked comes from clicks alone, so the setChecked() in refresh() does not lead back here.
    connect(m_paymentGroup, &QButtonGroup::idClicked, this, [this](int id) {
        m_controller.setPaymentMode(static_cast<BillingDialogController::PaymentMode>(id));
        refresh();
    });
    connect(m_deliveryGroup, &QButtonGroup::idClicked, this,
            [this](int id) { setReceiptAction(static_cast<BillReceiptAction>(id)); });
    // A slot cannot wait, so confirm() runs detached. Both buttons share its lock, and a second
    // press during a run does nothing.
    connect(m_confirmPaid, &QPushButton::clicked, this, [this] {
        runDetached(confirm(TableBillingMode::paid), QStringLiteral("UnifiedBillingDialog"));
    });
    connect(m_saveWithoutServing, &QPushButton::clicked, this, [this] {
        runDetached(confirm(TableBillingMode::paidWithoutServing),
                    QStringLiteral("UnifiedBillingDialog"));
    });
}

// Leaves equal text alone, so someone typing in the middle of a number keeps their place as long
// as the controller hands back what they typed.
void UnifiedBillingDialog::setField(QLineEdit* f, const QString& text) {
    if (f->text() != text) {
        f->setText(text); // the caret goes to the end
    }
}

// Brings the widgets in line with the controller and m_receiptAction, and can be called at will.
// Customer name and mobile number are not written here: their fields are the only place they are
// kept until confirm() reads them.
void UnifiedBillingDialog::refresh() {
    const bool editing = m_controller.isEditingTotal();
    m_totalChip->setText(QStringLiteral("\u20B9") + QString::number(m_controller.total()));
    m_totalChip->setVisible(!editing);
    m_manualTotal->setVisible(editing);
    m_editTotal->setToolTip(editing ? QStringLiteral("Apply total") : QStringLiteral("Edit total"));
    m_editTotal->setIcon(
        AppStyle::icon(editing ? AppIcon::check : AppIcon::edit, AppColors::navy, 18));
    setField(m_manualTotal, m_controller.manualTotalText);
    m_subtotal->setText(QStringLiteral("\u20B9") +
                        QString::number(m_controller.subtotal(), 'f', 0));
    const double extra = m_controller.extra();
    m_extra->setText(QStringLiteral("+\u20B9") +
                     QString::number(BillingDialogController::roundHalfAway(extra)));
    // The label's parent is the whole row made by row(), so caption and value disappear together
    // when nothing is added.
    m_extra->parentWidget()->setVisible(extra > 0);
    setField(m_discountAmount, m_controller.discountAmountText);
    setField(m_discountPercent, m_controller.discountPercentText);
    setField(m_cash, m_controller.cashText);
    setField(m_online, m_controller.onlineText);
    // Checking one button unchecks the former one of its group. A new payment mode needs its
    // button in build(), or button() returns null here; the same goes for the delivery below.
    m_paymentGroup->button(static_cast<int>(m_controller.paymentMode()))->setChecked(true);
    m_splitRow->setVisible(m_controller.paymentMode() ==
                           BillingDialogController::PaymentMode::both);
    m_deliveryGroup->button(static_cast<int>(m_receiptAction))->setChecked(true);
    m_mobile->setPlaceholderText(isWhatsAppAction(m_receiptAction)
                                     ? QStringLiteral("10-digit mobile (required for WhatsApp)")
                                     : QStringLiteral("10-digit mobile (optional)"));
}

// The kind of delivery is kept in the dialog and not in the controller, because no amount depends
// on it.
void UnifiedBillingDialog::setReceiptAction(BillReceiptAction action) {
    m_receiptAction = action;
    refresh();
}

// Flag and buttons change together: the flag turns away a second confirm(), the disabled buttons
// show it. A way out of confirm() that leaves the dialog open has to pass false, or neither button
// works again.
void UnifiedBillingDialog::setSubmitting(bool submitting) {
    m_isSubmitting = submitting;
    m_confirmPaid->setEnabled(!submitting);
    m_saveWithoutServing->setEnabled(!submitting);
}

// Checks the phone number and the media service if the bill goes out by WhatsApp, stores the bill,
// calls onSubmit, then sets the result and closes. The dialog can be destroyed during each wait,
// so self is tested after it before a member is used.
QCoro::Task<void> UnifiedBillingDialog::confirm(TableBillingMode mode) {
    if (m_isSubmitting) {
        co_return;
    }
    setSubmitting(true);
    QPointer<UnifiedBillingDialog> self(this);
    std::optional<QString> whatsappPhone;
    // These checks come before the bill is stored, so a bad number or a missing setup stops the
    // run with nothing written.
    if (isWhatsAppAction(m_receiptAction)) {
        if (const std::optional<QString> problem =
                PhoneNumberRule::validatePhone(m_mobile->text())) {
            ui::MessageBar::showText(*problem);
            setSubmitting(false);
            co_return;
        }
        bool configured = false;
        try {
            ReceiptUploader* uploader = ReceiptUploader::instance();
            // Without a registered uploader nothing is asked, and the service counts as not
            // configured.
            configured = uploader && co_await uploader->isConfigured();
        } catch (const std::exception& error) {
            if (self) {
                ui::MessageBar::showText(QStringLiteral("Could not check the media service: ") +
                                         errorMessage(error));
                setSubmitting(false);
            }
            co_return;
        }
        if (!self) {
            co_return;
        }
        if (!configured) {
            ui::MessageBar::showText(
                QStringLiteral(
                    "ImageKit is not configured. Open Settings \u2192 Zomato / ImageKit."),
                4000);
            setSubmitting(false);
            co_return;
        }
        // Stays empty for the deliveries without WhatsApp, and goes into the result that way.
        whatsappPhone = PhoneNumberRule::normalizePhone(m_mobile->text());
    }

    BillingProgressDialog::show();
    try {
        QList<docstore::Map> maps;
        for (const OrderLine& line : m_controller.lines()) {
            maps.append(line.fields());
        }
        // A bill in m_stored means that an earlier press stored it and a later step failed.
        // Storing is then skipped and the receipt takes its amounts from the stored draft: a bill
        // stored at 500 is printed at 500, even if the discount was changed in between.
        if (!m_stored) {
            const TaxBreakdown tax = m_controller.taxBreakdown();
            TransactionDraft draft;
            draft.cashAmount = static_cast<int>(m_controller.cashAmount());
            draft.onlineAmount = static_cast<int>(m_controller.onlineAmount());
            // The bill holds whole rupees. The cast alone would cut 99.6 to 99, so the value is
            // rounded first; discount and extra are treated the same way.
            draft.subtotal =
                static_cast<int>(BillingDialogController::roundHalfAway(m_controller.subtotal()));
            draft.cgstPercentage = m_inputs.cgstPercentage;
            draft.sgstPercentage = m_inputs.sgstPercentage;
            draft.cgstAmount = static_cast<int>(tax.cgstAmount());
            draft.sgstAmount = static_cast<int>(tax.sgstAmount());
            // Added up from the two whole amounts, so it agrees with them: 12 and 12 give 24.
            draft.tax = draft.cgstAmount + draft.sgstAmount;
            draft.discount =
                static_cast<int>(BillingDialogController::roundHalfAway(m_controller.discount()));
            draft.extra =
                static_cast<int>(BillingDialogController::roundHalfAway(m_controller.extra()));
            draft.total = static_cast<int>(m_controller.total());
            draft.items = maps;
            draft.table = m_inputs.tableName;
            draft.customerName = m_customerName->text().trimmed();
            // A registered repository is preferred and a default one stands in for it. Either way
            // a copy is kept in the coroutine, where it lasts through the wait below.
            TransactionsRepository* registered = ui::Registry::tryFind<TransactionsRepository>();
            const TransactionsRepository repository =
                registered ? *registered : TransactionsRepository();
            // The id is drawn once and kept for later attempts. If the first one fails without
            // showing whether the bill was written, the next names the same document instead of a
            // second one.
            if (m_billDocumentId.isEmpty()) {
                m_billDocumentId =
                    repository.collection(TransactionsRepository::kTransactions).doc().id();
            }
            SettleRequest request;
            request.orderId = m_inputs.orderDocId;
            request.draft = draft;
            request.withdrawn = m_inputs.withdrawn;
            request.mode = mode;
            request.deleteWhenEnded = m_inputs.deleteWhenEnded;
            request.billDocumentId = m_billDocumentId;
            const SettleOutcome settled = co_await repository.settleBill(request);
            if (!self) {
                co_return;
            }
            // An answer without both ids counts as a failure. The exception ends in the handler
            // below with m_stored still empty, so the next press settles again.
            if (settled.bill.billId.isEmpty() || settled.bill.documentId.isEmpty()) {
                throw AppError(QStringLiteral("Transaction not saved."));
            }
            // Set together and before onSubmit runs: the receipt below dereferences the draft
            // whenever there is a stored bill.
            m_stored = settled.bill;
            m_storedDraft = draft;
            if (!settled.kept.isEmpty()) {
                ui::MessageBar::showText(
                    QStringLiteral(
                        "%1 got new items on another screen after the bill; they stay on the "
                        "order.")
                        .arg(m_inputs.tableName),
                    6000);
            }
        }
        // Also made when storing was skipped, with the id of the bill stored earlier. The last
        // value tells whether an order document stands behind the bill.
        TableBillingSubmission submission{m_controller.lines(), mode, m_stored->documentId,
                                          !m_inputs.orderDocId.isEmpty()};
        // Runs after the bill is stored. If it throws, the bill stays, and the next press comes
        // straight back to this call.
        if (m_inputs.onSubmit) {
            co_await m_inputs.onSubmit(submission);
        }
        if (!self) {
            // The progress display does not depend on the dialog, so it has to be taken down even
            // though the dialog is gone.
            BillingProgressDialog::hide();
            co_return;
        }
        // The receipt repeats the amounts as stored instead of asking the controller again, so
        // paper and bill cannot differ.
        const TransactionDraft& stored = *m_storedDraft;
        FoodBillPdfData receipt;
        receipt.table = m_inputs.tableName;
        receipt.customerName = m_customerName->text().trimmed();
        receipt.items = stored.items;
        receipt.subtotal = stored.subtotal;
        receipt.discount = stored.discount;
        receipt.extra = stored.extra;
        receipt.total = stored.total;
        receipt.billId = m_stored->billId;
        receipt.cashAmount = stored.cashAmount;
        receipt.onlineAmount = stored.onlineAmount;
        receipt.cgstPercentage = stored.cgstPercentage;
        receipt.sgstPercentage = stored.sgstPercentage;
        receipt.cgstAmount = stored.cgstAmount;
        receipt.sgstAmount = stored.sgstAmount;
        // The time of this moment, not one read back from the stored bill.
        receipt.createdAt = Clock::instance().now();
        BillingProgressDialog::hide();
        setSubmitting(false);
        // Carries the number twice: normalized for WhatsApp, and as it stands in the field.
        m_result = BillingFlowResult{receipt, m_receiptAction, whatsappPhone,
                                     m_customerName->text(), m_mobile->text()};
        // Comes last because the callback may destroy the dialog; nothing after it may use a
        // member.
        m_close();
    } catch (const std::exception& error) {
        // Reached from storing as well as from onSubmit. The dialog stays open with its entries,
        // and m_stored decides where the next press takes up.
        BillingProgressDialog::hide();
        if (self) {
            ui::MessageBar::showText(QStringLiteral("Billing failed: ") + errorMessage(error));
            setSubmitting(false);
        }
    }
}

} // namespace velmora
