/*
 * Lets the user adjust an order's lines, payment mode, discount and total, then runs the billing
 * flow on the result. Handlers pass input to m_controller and call refresh(), which redraws lines,
 * taxes and fields from it. generateBill() hands the lines to TableBillingSheet with a callback
 * that tells the opener what was confirmed, and then closes the view. open() returns the billed
 * lines, or nothing when the user went back. The member coroutines hold a QPointer to the view,
 * because it can be closed while they wait.
 */
#include "app/features/transactions/views/final_billing_view.h"

#include "app/features/settings/services/tax_settings_service.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "app/features/transactions/widgets/editable_total_row.h"
#include "app/features/transactions/widgets/quantity_step_button.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/ui/navigator.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>
#include <utility>

namespace velmora {

namespace {

QLabel* text(const QString& value, const ui::TextStyle& style, QWidget* parent) {
    auto* l = new QLabel(value, parent);
    style.applyTo(l);
    return l;
}

// A price stored as text is shown exactly as written, so "120.50" keeps its last zero; other types
// go through the numeric price.
QString priceText(const OrderLine& line) {
    const docstore::Value price = line.field(QStringLiteral("price"));
    return price.isString() ? price.toString() : QString::number(line.price());
}

} // namespace

// The controller is fed from m_options because the parameter has already been moved from, which
// requires m_options to be initialized first. build() must precede refresh(), which dereferences
// the widgets.
FinalBillingView::FinalBillingView(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_controller(m_options.items) {
    setObjectName(QStringLiteral("finalBillingView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#finalBillingView { background: #F5F6FA; }"));
    build();
    refresh();
    // The returned task is dropped on purpose: a QCoro task starts running at once and goes on
    // without its handle. Errors are caught inside the coroutine.
    loadTaxSettings();
}

// The result travels through a shared optional that is filled just before the route is removed. It
// stays empty when the view is left by any other way.
QCoro::Task<std::optional<QList<OrderLine>>> FinalBillingView::open(Options options) {
    auto billed = std::make_shared<std::optional<QList<OrderLine>>>();
    ui::RouteSpec spec;
    spec.name = QStringLiteral("final_billing");
    spec.build = [options, billed]() -> QWidget* {
        // Read while the view is built, so the closing callback removes this very route even if
        // another one lies above it.
        const ui::RouteId id = ui::Navigator::root().currentRouteId();
        auto* view = new FinalBillingView(options);
        // The callback is stored in the view and also refers to it. A QPointer adds no ownership
        // and turns null if the view is destroyed first, in which case there is nothing to copy.
        QPointer<FinalBillingView> guard(view);
        view->m_closeRoute = [id, billed, guard] {
            if (guard) {
                *billed = guard->m_billed;
            }
            ui::Navigator::root().removeRoute(id);
        };
        return view;
    };
    co_await ui::Navigator::root().pushForResult(spec);
    co_return *billed;
}

// The view is usable before the rates arrive, and the figures are redrawn once they do. A failure
// is logged and leaves the controller's rates unchanged.
QCoro::Task<void> FinalBillingView::loadTaxSettings() {
    QPointer<FinalBillingView> self(this);
    try {
        const TaxSettings rates = co_await TaxSettingsService::load();
        // The view may have been closed during the load; without this test the next line would use
        // a destroyed controller.
        if (!self) {
            co_return;
        }
        m_controller.setTaxRates(rates.cgstPercentage, rates.sgstPercentage);
        refresh();
    } catch (...) {
        debugLog(QStringLiteral("FinalBillingView"),
                 QStringLiteral("Tax rates not loaded: ") + currentErrorMessage());
    }
}

// Creates the parts that stay for the life of the view and connects them at the end, when every
// widget the handlers need exists. Texts that depend on the order are left blank for refresh().
void FinalBillingView::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#titleBar { background: #1A3A5C; }"));
    auto* barLayout = new QHBoxLayout(bar);
    auto* back = new QPushButton(QStringLiteral("\u2190"), bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("color: white; font-size: 18px;"));
    barLayout->addWidget(back);
    QLabel* title = text(QStringLiteral("Billing - ") + m_options.tableName,
                         MyFont::bold(AppColors::white, 18), bar);
    title->setObjectName(QStringLiteral("pageTitle"));
    barLayout->addWidget(title, 1);
    auto* menu = new QPushButton(QStringLiteral("\u2630"), bar);
    menu->setObjectName(QStringLiteral("addItemsButton"));
    menu->setToolTip(QStringLiteral("Add items"));
    menu->setFlat(true);
    menu->setStyleSheet(QStringLiteral("color: white; font-size: 18px;"));
    barLayout->addWidget(menu);
    root->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listHost = new QWidget(scroll);
    auto* listLayout = new QVBoxLayout(listHost);
    listLayout->setContentsMargins(12, 12, 12, 12);
    // Sits beside the m_lines layout and not in it, because rebuildLines() deletes whatever that
    // layout holds.
    m_empty = text(QStringLiteral("No items in cart"), MyFont::regular(15), listHost);
    m_empty->setObjectName(QStringLiteral("emptyCart"));
    m_empty->setAlignment(Qt::AlignCenter);
    listLayout->addWidget(m_empty);
    m_lines = new QVBoxLayout();
    m_lines->setSpacing(8);
    listLayout->addLayout(m_lines);
    listLayout->addStretch(1);
    scroll->setWidget(listHost);
    root->addWidget(scroll, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("bottomPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("QWidget#bottomPanel { background: white; border-top-left-radius: 16px; "
                       "border-top-right-radius: 16px; }"));
    auto* p = new QVBoxLayout(panel);
    p->setContentsMargins(16, 12, 16, 12);
    p->setSpacing(8);

    auto* payRow = new QHBoxLayout();
    payRow->addWidget(
        text(QStringLiteral("Payment By"), MyFont::semiBold(AppColors::navy, 14), panel));
    // Each radio button's id is the numeric value of its mode. The click handler casts the id back
    // to a mode, and refresh() finds the button to check by the same number.
    m_modes = new QButtonGroup(this);
    const std::pair<QString, FinalBillingController::PaymentMode> modes[] = {
        {QStringLiteral("Cash"), FinalBillingController::PaymentMode::cash},
        {QStringLiteral("Online"), FinalBillingController::PaymentMode::online},
        {QStringLiteral("Both"), FinalBillingController::PaymentMode::both}};
    for (const auto& [label, mode] : modes) {
        auto* radio = new QRadioButton(label, panel);
        radio->setObjectName(QStringLiteral("pay") + label);
        m_modes->addButton(radio, static_cast<int>(mode));
        payRow->addWidget(radio);
    }
    payRow->addStretch(1);
    p->addLayout(payRow);
    // Hidden by refresh() unless the mode is "both", as a single mode needs no split.
    m_split = new QWidget(panel);
    auto* split = new QHBoxLayout(m_split);
    split->setContentsMargins(0, 0, 0, 0);
    m_cash = new QLineEdit(m_split);
    m_cash->setObjectName(QStringLiteral("cashAmountField"));
    m_cash->setPlaceholderText(QStringLiteral("Cash Amount"));
    m_online = new QLineEdit(m_split);
    m_online->setObjectName(QStringLiteral("onlineAmountField"));
    m_online->setPlaceholderText(QStringLiteral("Online Amount"));
    for (const auto& [caption, f] : {std::pair{QStringLiteral("Cash"), m_cash},
                                     std::pair{QStringLiteral("Online"), m_online}}) {
        // Keeps typed amounts to whole numbers without a sign; an empty field is accepted.
        f->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
        // The part's name stays above it once a number is typed over the hint.
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        QLabel* name = text(caption, MyFont::regular(12, AppColors::muted), m_split);
        // Derived from the field's own name, so the cash caption becomes "cashAmountFieldLabel".
        name->setObjectName(f->objectName() + QStringLiteral("Label"));
        column->addWidget(name);
        column->addWidget(f);
        split->addLayout(column);
    }
    p->addWidget(m_split);

    auto* subtotalRow = new QHBoxLayout();
    subtotalRow->addWidget(text(QStringLiteral("Subtotal"), MyFont::regular(14), panel));
    subtotalRow->addStretch(1);
    m_subtotal = text(QString(), MyFont::semiBold(AppColors::navy, 14), panel);
    m_subtotal->setObjectName(QStringLiteral("subtotalValue"));
    subtotalRow->addWidget(m_subtotal);
    p->addLayout(subtotalRow);
    // A fixed place for the tax rows, which refresh() replaces as one widget.
    m_taxHolder = new QVBoxLayout();
    p->addLayout(m_taxHolder);

    auto* discountRow = new QHBoxLayout();
    discountRow->addWidget(text(QStringLiteral("Discount"), MyFont::regular(14), panel));
    m_percent = new QLineEdit(panel);
    m_percent->setObjectName(QStringLiteral("discountPercentField"));
    m_percent->setPlaceholderText(QStringLiteral("Enter %"));
    m_percent->setToolTip(QStringLiteral("Disc %"));
    m_amount = new QLineEdit(panel);
    m_amount->setObjectName(QStringLiteral("discountAmountField"));
    m_amount->setPlaceholderText(QStringLiteral("Enter \u20B9"));
    m_amount->setToolTip(QStringLiteral("Discount \u20B9"));
    discountRow->addWidget(text(QStringLiteral("Disc %"), MyFont::regular(12), panel));
    discountRow->addWidget(m_percent);
    discountRow->addWidget(text(QStringLiteral("Discount \u20B9"), MyFont::regular(12), panel));
    discountRow->addWidget(m_amount);
    p->addLayout(discountRow);

    auto* dotted = new QFrame(panel);
    dotted->setFrameShape(QFrame::HLine);
    dotted->setStyleSheet(QStringLiteral("border-top: 1px dotted #9aa3b5;"));
    p->addWidget(dotted);

    m_totalRow = new EditableTotalRow(AppColors::navy, panel);
    p->addWidget(m_totalRow);

    auto* generate = new QPushButton(QStringLiteral("Generate Bill"), panel);
    generate->setObjectName(QStringLiteral("generateBillButton"));
    generate->setMinimumHeight(44);
    generate->setStyleSheet(QStringLiteral(
        "QPushButton { background: #F57C35; color: white; border-radius: 10px; font-weight: 700; "
        "font-size: 15px; }"));
    p->addWidget(generate);
    root->addWidget(panel);

    connect(back, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(menu, &QPushButton::clicked, this, [this] { addItems(); });
    connect(generate, &QPushButton::clicked, this, [this] { generateBill(); });
    // idClicked comes from user clicks and not from setChecked(), so the selection refresh()
    // restores does not call this handler again.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) {
        m_controller.setPaymentMode(static_cast<FinalBillingController::PaymentMode>(id));
        refresh();
    });
    // textEdited ignores setText(), which lets refresh() write all four fields back without
    // starting another round.
    connect(m_cash, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_controller.setCashText(t);
        refresh();
    });
    connect(m_online, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_controller.setOnlineText(t);
        refresh();
    });
    // Percent and amount are two ways to enter one discount. The controller takes the edited one,
    // and refresh() then shows whatever it holds for both.
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_controller.setPercentText(t);
        refresh();
    });
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_controller.setAmountText(t);
        refresh();
    });
    // Keeps the draft alone, with no redraw per key; the other figures follow when the total is
    // applied.
    m_totalRow->onTextEdited = [this](const QString& t) { m_controller.totalText = t; };
    m_totalRow->onApply = [this] {
        m_controller.applyManualTotal();
        refresh();
    };
    m_totalRow->onEdit = [this] {
        m_controller.startEditingTotal();
        refresh();
    };
}

// Empties the layout and builds a card per line, so card positions equal the controller's indexes
// after each refresh.
void FinalBillingView::rebuildLines() {
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (item->widget()) {
            // The click being handled may come from this card or a button on it, so its deletion
            // has to wait for the event loop.
            item->widget()->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller. Deleting it frees the item
        // but not the widget it pointed to.
        delete item;
    }
    const QList<OrderLine>& lines = m_controller.lines();
    for (int i = 0; i < lines.size(); ++i) {
        const OrderLine& line = lines[i];
        // The whole card is a button that adds one unit, a larger target than the plus sign.
        // Presses on the small buttons are taken by them and do not reach the card, so minus does
        // not also add.
        auto* card = new QPushButton(this);
        card->setObjectName(QStringLiteral("line_%1").arg(i));
        // QPushButton works out its size from its own text and icon, not from a layout placed
        // inside it, so the height must be set or the contents would be squeezed.
        card->setMinimumHeight(64);
        card->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; border-radius: 12px; text-align: left; }"));
        auto* h = new QHBoxLayout(card);
        auto* info = new QVBoxLayout();
        info->addWidget(text(line.name(), MyFont::semiBold(AppColors::navy, 15), card));
        info->addWidget(text(QStringLiteral("\u20B9") + priceText(line) +
                                 QStringLiteral("  \u00D7") + QString::number(line.quantity()),
                             MyFont::regular(13), card));
        h->addLayout(info, 1);
        auto* minus = quantityStepButton(AppIcon::remove, QStringLiteral("Less"), 32, card);
        minus->setObjectName(QStringLiteral("minus_%1").arg(i));
        auto* qty = text(QString::number(line.quantity()), MyFont::bold(AppColors::navy, 15), card);
        qty->setObjectName(QStringLiteral("qty_%1").arg(i));
        auto* plus = quantityStepButton(AppIcon::add, QStringLiteral("More"), 32, card);
        plus->setObjectName(QStringLiteral("plus_%1").arg(i));
        h->addWidget(minus);
        h->addWidget(qty);
        h->addWidget(plus);
        connect(card, &QPushButton::clicked, this, [this, i] {
            m_controller.increment(i);
            refresh();
        });
        connect(plus, &QPushButton::clicked, this, [this, i] {
            m_controller.increment(i);
            refresh();
        });
        // The index is valid until the next rebuild, which follows right after the change.
        connect(minus, &QPushButton::clicked, this, [this, i] {
            m_controller.decrement(i);
            refresh();
        });
        m_lines->addWidget(card);
    }
    m_empty->setVisible(lines.isEmpty());
}

// Run this after every change to the controller. It replaces the cards and tax rows and updates
// the remaining widgets in place, so a text field being typed in keeps its focus.
void FinalBillingView::refresh() {
    rebuildLines();
    // Rounded for display alone: a subtotal of 249.6 shows as 250, while the controller keeps the
    // exact value.
    m_subtotal->setText(QStringLiteral("\u20B9") +
                        QString::number(m_controller.subtotal(), 'f', 0));
    if (m_taxRows) {
        m_taxRows->deleteLater();
    }
    m_taxRows = makeTaxSummaryRows(m_controller.taxBreakdown(), 8, this);
    m_taxHolder->addWidget(m_taxRows);
    // Equal text is skipped because setText() would send the cursor to the end after each key
    // typed in the middle.
    const auto set = [](QLineEdit* f, const QString& value) {
        if (f->text() != value) {
            f->setText(value);
        }
    };
    set(m_percent, m_controller.percentText);
    set(m_amount, m_controller.amountText);
    set(m_cash, m_controller.cashText);
    set(m_online, m_controller.onlineText);
    m_totalRow->setState(m_controller.total(), m_controller.isEditingTotal(),
                         m_controller.totalText);
    // Relies on build() having registered a button for every mode; for an unknown id button()
    // returns null.
    m_modes->button(static_cast<int>(m_controller.paymentMode()))->setChecked(true);
    m_split->setVisible(m_controller.paymentMode() == FinalBillingController::PaymentMode::both);
}

// The lines must be in m_billed before the callback runs, since that is where it copies them from.
// The view may be gone afterwards.
void FinalBillingView::close(std::optional<QList<OrderLine>> billed) {
    m_billed = std::move(billed);
    if (m_closeRoute) {
        m_closeRoute();
    }
}

// Does nothing when the opener supplied no picker. A cancelled selection leaves the cart alone,
// while a finished one replaces all lines instead of being merged into them.
QCoro::Task<void> FinalBillingView::addItems() {
    if (!m_options.addItems) {
        co_return;
    }
    QPointer<FinalBillingView> self(this);
    const std::optional<QList<OrderLine>> selection = co_await m_options.addItems(m_options.items);
    if (!self || !selection) {
        co_return;
    }
    m_controller.replaceLines(*selection);
    refresh();
}

// An empty cart cannot be billed, and m_running keeps a second click from starting another flow
// while the first one waits.
QCoro::Task<void> FinalBillingView::generateBill() {
    const QList<OrderLine> lines = m_controller.lines();
    if (lines.isEmpty() || m_running) {
        co_return;
    }
    m_running = true;
    QPointer<FinalBillingView> self(this);
    // Copied into locals so the callback below needs no access to the view, which may be closed
    // before the callback runs.
    const ConfirmCallback onConfirm = m_options.onConfirm;
    const QString name = m_options.tableName;
    BillingFlowOptions options;
    options.orderDocId = m_options.orderDocId;
    options.storedLinesSeen = m_options.storedLinesSeen;
    options.orderNotStored = m_options.orderNotStored;
    // Starts as the lines on screen and is overwritten on submission, so changes made in the
    // billing sheet are what close() reports. It is shared because the callback and this coroutine
    // both use it.
    auto billedLines = std::make_shared<QList<OrderLine>>(lines);
    // Named before the co_await: a temporary callback inside it would be destroyed twice.
    const TableBillingSheet::SubmitCallback submit =
        [onConfirm, name, billedLines](TableBillingSubmission submission) -> QCoro::Task<void> {
        *billedLines = submission.items;
        Confirmation confirmation;
        confirmation.lines = submission.items;
        confirmation.tableName = name;
        // Tells the opener which path was taken: payment without serving sets fromBilling and
        // carries the transaction id, any other mode sets fromFinalBilling. One of the two flags
        // is set, not both.
        if (submission.mode == TableBillingMode::paidWithoutServing) {
            confirmation.fromBilling = true;
            confirmation.transactionId = submission.transactionId;
        } else {
            confirmation.fromFinalBilling = true;
        }
        // A stored order changed with its bill: the dashboard writes nothing more to it.
        if (onConfirm && !submission.orderSettled) {
            co_await onConfirm(confirmation);
        }
    };
    // Stays empty when the flow throws, so an error ends the same way as a flow that yields no
    // result: the view remains open.
    std::optional<BillingFlowResult> result;
    try {
        result = co_await TableBillingSheet::runBillingFlow(this, lines, submit, name, std::nullopt,
                                                            false, options);
    } catch (...) {
        debugLog(QStringLiteral("FinalBillingView"),
                 QStringLiteral("Billing failed: ") + currentErrorMessage());
    }
    // Cleared before the result is examined, so billing can be started again after a cancelled or
    // failed flow.
    if (self) {
        m_running = false;
    }
    if (!result || !self) {
        co_return;
    }
    // A zero wait gives the event loop a turn before the view closes. The view can also disappear
    // during that turn, hence the second test of self.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) {
        co_return;
    }
    // From here on the work rests on locals, because close() may destroy the view. The receipt is
    // sent last, so the user does not wait for it.
    const BillingFlowResult delivered = *result;
    close(*billedLines);
    TableBillingSheet::deliverReceiptInBackground(delivered);
}

} // namespace velmora
