/*
 * Shows a stored bill as an editable form and hands back the saved version. User input goes from a
 * widget signal into m_model, and refresh() then repaints from the model, so the model holds the
 * state that counts. saveChanges() has the model check the edits, stores them and closes the
 * route, while open() waits for that route and reads the outcome from an optional it shares with
 * the page. build() has to run before the first refresh(), which uses the widgets it creates. The
 * member coroutines test a lifetime watch after a suspension before they touch the page again.
 */
#include "app/features/transactions/views/edit_transaction_page.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/settings/services/tax_settings_service.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/views/bill_summary_rows.h"
#include "app/features/transactions/views/menu_item_picker_sheet.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "app/features/transactions/widgets/editable_total_row.h"
#include "app/features/transactions/widgets/quantity_step_button.h"
#include "app/records/stored_text.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kLog = QStringLiteral("EditTransactionPage");

// The style is tied to the object name because QLabel derives from QFrame: a bare QFrame selector
// would also paint the white rounded box on the labels inside the card.
QFrame* card(const QString& name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(name));
    return frame;
}

// The validator refuses signs, decimal points and letters as they are typed but accepts an empty
// field, so the model gets plain digits or nothing from the keyboard. The input hint merely
// suggests a keypad and blocks nothing by itself.
QLineEdit* amountField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(QStringLiteral("0"));
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(120);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    return field;
}

// Takes the field over: it is created under the card, then becomes a child of this row and is
// destroyed with it.
QWidget* fieldRow(const QString& label, QLineEdit* field, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(AppStyle::label(label, MyFont::regular(14, AppColors::bodyText), w));
    h->addStretch(1);
    h->addWidget(AppStyle::label(QStringLiteral("\u20B9"), MyFont::regular(14), w));
    field->setParent(w);
    h->addWidget(field);
    return w;
}

// QLineEdit::setText moves the cursor to the end even when the text is the same. Skipping equal
// text lets someone insert a digit in the middle of "120" without the cursor jumping when
// refresh() runs after that key.
void setText(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        field->setText(text);
    }
}

} // namespace

// The order matters: build() reads the bill from m_model and creates the widgets, refresh() fills
// them, and the tax load comes last because it calls refresh() again when the rates arrive.
EditTransactionPage::EditTransactionPage(QString documentId, docstore::Map bill, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(documentId), std::move(bill)) {
    setObjectName(QStringLiteral("editTransactionPage"));
    build();
    refresh();
    runDetached(loadTaxSettingsIfNeeded(), kLog, QStringLiteral("Loading tax rates"));
}

// The page reports through the shared optional and not through the route's own result, which is
// ignored here. The parameters are taken by value because the coroutine outlives the caller's
// expression.
QCoro::Task<std::optional<docstore::Map>> EditTransactionPage::open(QString documentId,
                                                                    docstore::Map bill) {
    auto saved = std::make_shared<std::optional<docstore::Map>>();
    ui::RouteSpec spec;
    spec.name = QString::fromLatin1(kRouteName);
    spec.build = [documentId, bill, saved]() -> QWidget* {
        // Captured while the page is built, so closing later removes this route by its id and not
        // whichever route is on top by then.
        const ui::RouteId id = ui::Navigator::root().currentRouteId();
        auto* page = new EditTransactionPage(documentId, bill);
        // Both links are set after the constructor has run, so a page constructed directly has
        // neither; close() tests for that.
        page->m_shared = saved;
        page->m_closeRoute = [id] { ui::Navigator::root().removeRoute(id); };
        return page;
    };
    QCoro::Task<QVariant> pushed = ui::Navigator::root().pushForResult(spec);
    co_await std::move(pushed);
    // Still empty when the route ended without close() storing a bill, so every such way out reads
    // as "not saved".
    const std::optional<docstore::Map> result = *saved;
    co_return result;
}

// Writes the result before removing the route, because open() reads it as soon as the push
// completes. In the other order a finished save could be reported as nothing.
void EditTransactionPage::close(std::optional<docstore::Map> saved) {
    if (m_shared) {
        *m_shared = std::move(saved);
    }
    // Removing the route may destroy this page, so callers touch no member after close().
    if (m_closeRoute) {
        m_closeRoute();
    }
}

// A bill that carries its own rates keeps them, so today's settings do not change the tax on an
// old bill. For the others a failed load is logged and the page stays usable with the figures it
// already shows.
QCoro::Task<void> EditTransactionPage::loadTaxSettingsIfNeeded() {
    if (m_model.hasOwnRates()) {
        co_return;
    }
    // Taken before the suspension: the page can be closed while the settings load, and afterwards
    // the watch is the way to learn that without reading a member.
    const LifetimeGuard::Watch alive = m_guard.watch();
    try {
        const TaxSettings rates = co_await TaxSettingsService::load();
        if (!alive) {
            co_return;
        }
        m_model.takeRestaurantRates(rates.cgstPercentage, rates.sgstPercentage);
        refresh();
    } catch (...) {
        // Runs without a check of the watch, so keep members of the page out of this branch.
        debugLog(kLog, QStringLiteral("Tax rates not loaded: ") + currentErrorMessage());
    }
}

// Runs once and creates the widgets that last as long as the page. The item lines and tax rows are
// missing here because refresh() replaces them on each call; build() just leaves a layout for
// each.
void EditTransactionPage::build() {
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#editTransactionPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const PageAppBar appBar = makePageAppBar(QStringLiteral("Edit Transaction"), this);
    appBar.layout->setContentsMargins(8, 0, 8, 0);
    connect(appBar.back, &QToolButton::clicked, this, [this] { close(std::nullopt); });
    m_saveAction = addPageBarAction(appBar, AppIcon::check, Qt::white, QStringLiteral("Save"),
                                    QStringLiteral("saveAction"));
    connect(m_saveAction, &QToolButton::clicked, this,
            [this] { runDetached(saveChanges(), kLog, QStringLiteral("Saving")); });
    layout->addWidget(appBar.bar);

    QScrollArea* scroll = makePageScrollArea(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("editContent"));
    content->setStyleSheet(QStringLiteral("QWidget#editContent { background: %1; }")
                               .arg(AppColors::background.name()));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);

    const docstore::Map& bill = m_model.bill();
    QFrame* header = card(QStringLiteral("editHeader"), content);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 12, 16, 12);
    // Table and date are read once, as nothing on this page edits them. A bill without a readable
    // table name still gets a heading.
    const QString table =
        storedText(bill.value(QStringLiteral("table"))).value_or(QStringLiteral("Unknown Table"));
    h->addWidget(AppStyle::label(table, MyFont::bold(AppColors::navy, 18), header), 1);
    // A value of another type, or a missing one, shows as a dash instead of being converted to a
    // meaningless date.
    const docstore::Value createdAt = bill.value(QStringLiteral("createdAt"));
    h->addWidget(AppStyle::label(createdAt.isTimestamp()
                                     ? dates::formatDate(createdAt.toDateTime().toLocalTime(),
                                                         QStringLiteral("dd MMM yyyy  hh:mm a"))
                                     : QStringLiteral("-"),
                                 MyFont::regular(13, AppColors::muted), header));
    v->addWidget(header);

    QFrame* items = card(QStringLiteral("editItems"), content);
    auto* it = new QVBoxLayout(items);
    it->setContentsMargins(16, 12, 16, 12);
    auto* itemsTitle = new QHBoxLayout;
    itemsTitle->addWidget(
        AppStyle::label(QStringLiteral("Items"), MyFont::bold(AppColors::navy, 16), items));
    itemsTitle->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("Add from menu"), items);
    add->setObjectName(QStringLiteral("addFromMenuButton"));
    add->setIcon(AppStyle::icon(AppIcon::add, AppColors::accent, 18));
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(AppStyle::textButton(AppColors::accent));
    connect(add, &QPushButton::clicked, this,
            [this] { runDetached(openAddFromMenu(), kLog, QStringLiteral("Adding from menu")); });
    itemsTitle->addWidget(add);
    it->addLayout(itemsTitle);
    // Stays in place while rebuildLines() swaps the widget inside it, which keeps the list between
    // the title and the end of the card.
    m_lines = new QVBoxLayout;
    it->addLayout(m_lines);
    v->addWidget(items);

    QFrame* summary = card(QStringLiteral("editSummary"), content);
    auto* s = new QVBoxLayout(summary);
    s->setContentsMargins(16, 12, 16, 12);
    s->setSpacing(8);
    s->addWidget(AppStyle::label(QStringLiteral("Payment Summary"),
                                 MyFont::bold(AppColors::navy, 16), summary));
    QWidget* subtotalRow = billSummaryRow(QStringLiteral("Subtotal"), QString(), summary,
                                          QStringLiteral("subtotalValue"));
    // Found by object name, so this name must match the one passed to billSummaryRow(); otherwise
    // the pointer is null and refresh() would dereference it.
    m_subtotal = subtotalRow->findChild<QLabel*>(QStringLiteral("subtotalValue"));
    s->addWidget(subtotalRow);
    m_taxHolder = new QVBoxLayout;
    s->addLayout(m_taxHolder);
    // Filled here and not in refresh(), so a change that makes the extra amount editable has to
    // update this row too. At zero the row is hidden.
    m_extraRow = billSummaryRow(QStringLiteral("Extra"), billRupees(m_model.extra()), summary,
                                QStringLiteral("extraValue"));
    m_extraRow->setVisible(m_model.extra() != 0);
    s->addWidget(m_extraRow);
    m_discount = amountField(QStringLiteral("discountField"), summary);
    s->addWidget(fieldRow(QStringLiteral("Discount"), m_discount, summary));
    m_cash = amountField(QStringLiteral("cashField"), summary);
    s->addWidget(fieldRow(QStringLiteral("Cash"), m_cash, summary));
    m_online = amountField(QStringLiteral("onlineField"), summary);
    s->addWidget(fieldRow(QStringLiteral("Online"), m_online, summary));
    s->addWidget(dottedDivider(summary));
    m_total = new EditableTotalRow(AppColors::navy, summary);
    s->addWidget(m_total);
    v->addWidget(summary);
    v->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* bottom = new QWidget(this);
    auto* b = new QHBoxLayout(bottom);
    b->setContentsMargins(16, 8, 16, 12);
    m_saveButton = new QPushButton(QStringLiteral("Save Changes"), bottom);
    m_saveButton->setObjectName(QStringLiteral("saveChangesButton"));
    m_saveButton->setIcon(AppStyle::icon(AppIcon::check, Qt::white, 18));
    m_saveButton->setMinimumHeight(44);
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_saveButton->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    // Starts the same coroutine as the app bar action. Its m_saving test makes a second click, on
    // either control, do nothing while a save runs.
    connect(m_saveButton, &QPushButton::clicked, this,
            [this] { runDetached(saveChanges(), kLog, QStringLiteral("Saving")); });
    b->addWidget(m_saveButton, 1);
    m_savingSpinner = new ui::Spinner(bottom);
    m_savingSpinner->setObjectName(QStringLiteral("savingSpinner"));
    b->addWidget(m_savingSpinner, 0, Qt::AlignCenter);
    layout->addWidget(bottom);

    // textEdited fires for typing but not for setText(), so the values refresh() writes back do
    // not return here as new edits. textChanged would loop through the model again.
    connect(m_discount, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setDiscountText(text);
        refresh();
    });
    connect(m_cash, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setCashText(text);
        refresh();
    });
    connect(m_online, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setOnlineText(text);
        refresh();
    });
    // Stores the draft total without a refresh, since the other figures stay as they are until the
    // draft is applied.
    m_total->onTextEdited = [this](const QString& text) { m_model.setTotalText(text); };
    m_total->onEdit = [this] {
        m_model.startEditingTotal();
        refresh();
    };
    m_total->onApply = [this] {
        // A refused total returns false and skips the repaint, which leaves the row in its editing
        // state with the typed text.
        if (m_model.applyManualTotal()) {
            refresh();
        }
    };
}

// Replaces the whole list, so the indexes held by the buttons match the model again after a line
// is added, changed or dropped.
void EditTransactionPage::rebuildLines() {
    if (m_linesBody) {
        // This often runs inside the click of a button in the old body, and deleting that button
        // at once would destroy the sender during its own signal. deleteLater() waits for the
        // event loop; hiding keeps the old list from showing until then.
        m_linesBody->hide();
        m_linesBody->deleteLater();
    }
    m_linesBody = new QWidget(this);
    auto* v = new QVBoxLayout(m_linesBody);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(6);
    const QList<docstore::Map>& items = m_model.items();
    if (items.isEmpty()) {
        v->addWidget(AppStyle::label(QStringLiteral("No items in this transaction"),
                                     MyFont::regular(14, AppColors::muted), m_linesBody));
    }
    for (int i = 0; i < items.size(); ++i) {
        const docstore::Map& line = items[i];
        const qint64 qty = EditTransactionModel::lineQuantity(line);
        auto* control = new QWidget;
        auto* c = new QHBoxLayout(control);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(4);
        auto* minus = quantityStepButton(AppIcon::remove, QStringLiteral("Less"), 30, control);
        // The position in the list is part of the name, which lets tests find a button: "minus_0"
        // belongs to the first line.
        minus->setObjectName(QStringLiteral("minus_%1").arg(i));
        auto* count = AppStyle::label(QStringLiteral("\u00D7%1").arg(qty),
                                      MyFont::semiBold(AppColors::navy, 14), control);
        count->setObjectName(QStringLiteral("qty_%1").arg(i));
        count->setMinimumWidth(36);
        count->setAlignment(Qt::AlignCenter);
        auto* plus = quantityStepButton(AppIcon::add, QStringLiteral("More"), 30, control);
        plus->setObjectName(QStringLiteral("plus_%1").arg(i));
        c->addWidget(minus);
        c->addWidget(count);
        c->addWidget(plus);
        // The index is captured by value and stays right because the handlers that change the
        // items call refresh() afterwards. A new one that skips it would leave buttons pointing at
        // the wrong line.
        connect(minus, &QPushButton::clicked, this, [this, i] {
            m_model.updateItemQty(i, -1);
            refresh();
        });
        connect(plus, &QPushButton::clicked, this, [this, i] {
            m_model.updateItemQty(i, +1);
            refresh();
        });
        const QString name = storedText(line.value(QStringLiteral("name"))).value_or(QString());
        const QString remark =
            storedText(line.value(QStringLiteral("remarks"))).value_or(QString());
        // The amount is quantity times unit price: 2 at 300 shows 600. A blank name becomes a dash
        // so the row keeps its shape.
        v->addWidget(billLineRow(name.isEmpty() ? QStringLiteral("-") : name, remark, control,
                                 qty * EditTransactionModel::linePrice(line), m_linesBody));
    }
    m_lines->addWidget(m_linesBody);
}

// Call this after any change to the model or to m_saving. It may run from within a signal of a
// widget it replaces, which is why old parts are deleted later.
void EditTransactionPage::refresh() {
    rebuildLines();
    m_subtotal->setText(billRupees(EditTransactionModel::fieldValue(m_model.subtotalText)));
    if (m_taxRows) {
        m_taxRows->hide();
        m_taxRows->deleteLater();
    }
    // Made anew from the current breakdown, because rates that arrive late or a changed discount
    // can alter these rows.
    m_taxRows = makeTaxSummaryRows(m_model.taxBreakdown(), 8, this);
    m_taxHolder->addWidget(m_taxRows);
    setText(m_discount, m_model.discountText);
    setText(m_cash, m_model.cashText);
    setText(m_online, m_model.onlineText);
    m_total->setState(m_model.total(), m_model.isEditingTotal(), m_model.totalText);
    // While a save runs the spinner takes the button's place and the app bar action is disabled,
    // so both save controls show the same state.
    m_saveAction->setEnabled(!m_saving);
    m_saveButton->setVisible(!m_saving);
    m_savingSpinner->setVisible(m_saving);
}

void EditTransactionPage::showMessage(const QString& text) {
    // Drops earlier messages first, so repeated failed attempts show the latest reason instead of
    // queueing behind old ones.
    ui::MessageBar::cancelAll();
    ui::MessageBarOptions options;
    options.title = QStringLiteral("Could not save");
    options.message = text;
    options.durationMs = 3000;
    options.background = QColor(0xD3, 0x2F, 0x2F);
    ui::MessageBar::show(options);
}

QCoro::Task<void> EditTransactionPage::openAddFromMenu() {
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<std::optional<MenuItemPickerSheet::Choice>> picking = MenuItemPickerSheet::show();
    const std::optional<MenuItemPickerSheet::Choice> choice = co_await std::move(picking);
    // One test covers both outcomes: the page closed while the sheet was open, or the sheet was
    // dismissed without a choice.
    if (!alive || !choice) {
        co_return;
    }
    m_model.addItemFromMenu(choice->name, choice->price);
    refresh();
}

// Goes through check, busy state, store and close. A refusal or a failed store leaves the page
// open with its edits.
QCoro::Task<void> EditTransactionPage::saveChanges() {
    if (m_saving) {
        co_return;
    }
    EditTransactionModel::SaveCheck check = m_model.prepareSave();
    // Repaints before the outcome is looked at, so a refused save also shows the fields as the
    // model now holds them.
    refresh();
    // No changed bill means the model refused, for instance when the last quantity was reduced to
    // zero. m_saving is not yet set, so there is nothing to undo.
    if (!check.changed) {
        showMessage(check.message);
        co_return;
    }
    const LifetimeGuard::Watch alive = m_guard.watch();
    // Set before the first suspension; a second call that arrives during the store then returns at
    // the top.
    m_saving = true;
    refresh();
    // The repository gets a pointer to this copy, and the same copy is handed to close(), so
    // whatever the store writes into it reaches the caller. The coroutine owns it, so it stays
    // valid if the page goes away meanwhile.
    auto changed = std::make_shared<docstore::Map>(*check.changed);
    QString failure;
    try {
        const TransactionsRepository repository;
        QCoro::Task<void> storing = repository.updateTransaction(
            m_model.bill(), m_model.documentId().trimmed(), changed.get());
        co_await std::move(storing);
    } catch (...) {
        failure = currentErrorMessage(ExceptionPrefix::firstOccurrence);
        // An empty text stands for success further down, so an error without a message needs a
        // replacement or it would close the page as if saved.
        if (failure.trimmed().isEmpty()) {
            failure = QStringLiteral("Failed to save transaction.");
        }
    }
    if (!alive) {
        co_return;
    }
    // Reset before close(), which may destroy the page.
    m_saving = false;
    if (failure.isEmpty()) {
        close(*changed);
        co_return;
    }
    // Brings the save button back and keeps the edits, so the user can try again.
    refresh();
    showMessage(failure);
}

} // namespace velmora
