/*
 * Shows an order's sent, waiting and new lines in one panel and hands the new ones on to the
 * kitchen or to billing. The constructor builds the fixed frame once; setInputs() takes the
 * owner's data, and render() then rebuilds the whole scrolled list from the members, as it does
 * after each edit. New lines live as maps in m_cartItems with their remark drafts beside them in
 * m_remarks at the same index, and the drafts must be synced into the maps before lines leave the
 * page. Sending and billing are coroutines that first settle the take-away name, and they check
 * that the page still exists after a wait before touching it.
 */
#include "app/features/ordering/views/cart_page.h"

#include "app/core/utils/order_name_utils.h"
#include "app/core/widgets/app_messenger.h"
#include "app/core/widgets/editable_text_field.h"
#include "app/features/ordering/services/ordering_billing_hooks.h"
#include "app/features/ordering/services/round_hand_off.h"
#include "app/features/ordering/utils/menu_item_variants.h"
#include "app/features/ordering/widgets/ordering_icons.h"
#include "app/features/ordering/widgets/ordering_style.h"
#include "app/features/ordering/widgets/take_away_name_dialog.h"
#include "app/styles/app_colors.h"
#include "platform/common/detached_task.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QCoro/QCoroTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace velmora {

using docstore::Map;

namespace {

// Keys of a line's map. Quantities and prices are read through MenuItemVariants; kQty is used here
// only to write a changed quantity back.
const QString kName = QStringLiteral("name");
const QString kQty = QStringLiteral("qty");
const QString kRemarks = QStringLiteral("remarks");

const QString kTag = QStringLiteral("CartPage");

// A missing or null name gives an empty string, so callers can use the result without a check.
QString lineName(const Map& line) {
    return line.value(kName).isNull() ? QString() : line.value(kName).toString();
}

// Quantity times unit price: 3 at 40.0 gives 120.0. The quantity is an integer and is widened
// before the multiplication.
double lineTotal(const Map& line) {
    return static_cast<double>(MenuItemVariants::quantityOf(line)) *
           MenuItemVariants::priceOf(line);
}

double subtotal(const QList<Map>& lines) {
    double sum = 0;
    for (const Map& line : lines) {
        sum += lineTotal(line);
    }
    return sum;
}

// Lines come in and go out as OrderLine, but are edited as maps, because quantity and remarks are
// changed by key. toLines() is the way back.
QList<Map> toMaps(const QList<OrderLine>& lines) {
    QList<Map> maps;
    for (const OrderLine& line : lines) {
        maps.append(line.fields());
    }
    return maps;
}

QList<OrderLine> toLines(const QList<Map>& maps) {
    QList<OrderLine> lines;
    for (const Map& map : maps) {
        lines.append(OrderLine(map));
    }
    return lines;
}

// The label lets mouse events through, so a click on text laid out inside a button reaches the
// button. Without the attribute the label would sit on top and receive the press itself.
QLabel* label(const QString& text, const QString& css, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(css);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

// Builds the parts that stay for the page's lifetime. Everything that depends on the lines is left
// to render(), which setInputs() calls at the end.
CartPage::CartPage(Arguments arguments, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cartPage"));
    // A QWidget subclass does not paint a style sheet background on its own; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#cartPage { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_titleBar = new QFrame(this);
    m_titleBar->setObjectName(QStringLiteral("cartTitleBar"));
    m_titleBar->setStyleSheet(
        QStringLiteral("QFrame#cartTitleBar { background: %1; }").arg(OrderingStyle::darkAccent()));
    auto* title = new QHBoxLayout(m_titleBar);
    title->setContentsMargins(12, 8, 12, 8);
    auto* icon = new QLabel(m_titleBar);
    icon->setPixmap(orderingIconPixmap(OrderingIcon::cart, Qt::white, 20));
    title->addWidget(icon);
    title->addWidget(label(QStringLiteral("Cart — "),
                           QStringLiteral("color: white; font-size: 16px; font-weight: 700;"),
                           m_titleBar));
    // The choice between an editable and a fixed name is made once, from the constructor's
    // arguments; setInputs() leaves the title bar alone.
    if (arguments.canEditName && arguments.tableNameController) {
        // An emptied name goes back to the last one when the edit ends: an order keeps a name.
        auto* name = new EditableTextField(
            arguments.tableNameController,
            [this](bool editing) {
                // Reads m_args when the edit ends, not the constructor's arguments, which have
                // been moved away by then and may have been replaced by later setInputs() calls.
                TextHolder* holder = m_args.tableNameController;
                if (!editing && holder && holder->text().trimmed().isEmpty() &&
                    !m_args.lastNonEmptyName.isEmpty()) {
                    holder->setText(m_args.lastNonEmptyName);
                }
                // Called after the name has been put back, so a listener that reads the holder at
                // the end of an edit sees the restored name, not the blank one.
                if (m_args.onNameEditing) {
                    m_args.onNameEditing(editing);
                }
            },
            m_titleBar);
        name->setObjectName(QStringLiteral("cartOrderName"));
        title->addWidget(name);
    } else {
        auto* name =
            label(arguments.tableName,
                  QStringLiteral("color: white; font-size: 16px; font-weight: 700;"), m_titleBar);
        name->setObjectName(QStringLiteral("cartOrderName"));
        title->addWidget(name);
    }
    title->addStretch(1);
    layout->addWidget(m_titleBar);

    m_empty = new QLabel(QStringLiteral("No items in cart"), this);
    m_empty->setObjectName(QStringLiteral("cartEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(OrderingStyle::hintTextCss());
    // The empty text and the scroll area both take the stretch. render() shows exactly one of
    // them, so the one in view fills the space between title and send bar.
    layout->addWidget(m_empty, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("cartList"));
    // The list takes the width of the viewport, so long names wrap inside it. That is needed
    // because the horizontal scroll bar is switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);

    auto* sendBar = new QPushButton(this);
    sendBar->setObjectName(QStringLiteral("sendToKitchenBar"));
    sendBar->setCursor(Qt::PointingHandCursor);
    sendBar->setMinimumHeight(58);
    sendBar->setStyleSheet(QStringLiteral("QPushButton#sendToKitchenBar { background: %1;"
                                          " border: none; }")
                               .arg(OrderingStyle::accent()));
    auto* bar = new QHBoxLayout(sendBar);
    bar->setContentsMargins(16, 8, 16, 8);
    auto* cooking = new QLabel(sendBar);
    cooking->setPixmap(orderingIconPixmap(OrderingIcon::cooking, Qt::white, 26));
    // Icons are plain QLabels not made by label(), so they need the same attribute to let clicks
    // through to the bar.
    cooking->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->addWidget(cooking);
    bar->addWidget(label(QStringLiteral("Send to Kitchen"),
                         QStringLiteral("color: white; font-size: 16px; font-weight: 700;"),
                         sendBar));
    bar->addStretch(1);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(0);
    totals->addWidget(label(QStringLiteral("Subtotal"),
                            QStringLiteral("color: white; font-size: 11px;"), sendBar),
                      0, Qt::AlignRight);
    m_sendSubtotal = label(
        QString(), QStringLiteral("color: white; font-size: 16px; font-weight: 700;"), sendBar);
    m_sendSubtotal->setObjectName(QStringLiteral("sendSubtotal"));
    totals->addWidget(m_sendSubtotal, 0, Qt::AlignRight);
    bar->addLayout(totals);
    auto* arrow = new QLabel(sendBar);
    arrow->setPixmap(orderingIconPixmap(OrderingIcon::arrowForward, Qt::white, 20));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->addWidget(arrow);
    // A click handler cannot await, so the coroutine is started detached, with kTag passed along
    // to name this page.
    connect(sendBar, &QPushButton::clicked, this, [this] { runDetached(sendToKitchen(), kTag); });
    m_sendBar = sendBar;
    layout->addWidget(m_sendBar);
    ui::MessageBar::keepClear(m_sendBar);

    // Deliberately not added to the layout: the button floats over the list, and
    // placeBillingButton() sets its size and position.
    m_billing = new QPushButton(QStringLiteral("Billing"), this);
    m_billing->setObjectName(QStringLiteral("cartBillingButton"));
    m_billing->setToolTip(QStringLiteral("Billing"));
    m_billing->setIcon(orderingIcon(OrderingIcon::receipt, Qt::white, 18));
    m_billing->setCursor(Qt::PointingHandCursor);
    m_billing->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                            " border: none; border-radius: 22px;"
                                            " padding: 10px 18px; font-weight: 700;"
                                            " font-size: 14px; }")
                                 .arg(OrderingStyle::darkAccent()));
    connect(m_billing, &QPushButton::clicked, this,
            [this] { runDetached(openBillingSheet(), kTag); });

    // Must stay last: it runs render(), which uses the empty text, list, send bar, subtotal and
    // billing button created above. The arguments are moved from here on.
    setInputs(std::move(arguments));
}

CartPage::~CartPage() = default;

// Tells setInputs() whether the owner's cart has changed. Tea twice without a remark and one Dosa
// with "crisp" give "Tea:2:|Dosa:1:crisp". Order counts, and a change in any other field does not
// alter the result.
QString CartPage::cartSignature(const QList<OrderLine>& orderLines) {
    QStringList parts;
    for (const Map& line : toMaps(orderLines)) {
        parts.append(lineName(line) + QLatin1Char(':') +
                     QString::number(MenuItemVariants::quantityOf(line)) + QLatin1Char(':') +
                     (line.value(kRemarks).isNull() ? QString() : line.value(kRemarks).toString()));
    }
    return parts.join(QLatin1Char('|'));
}

// Runs on every redraw of the owner, so it must not wipe what the user is doing. Arguments and
// sent lines are replaced each time, but new lines and remark drafts only when the incoming cart
// differs from the last one taken over. A half-typed remark thus survives a redraw with the same
// cart.
void CartPage::setInputs(Arguments arguments) {
    // A null signature means that no inputs have been taken yet.
    const bool first = m_inputSignature.isNull();
    // Has to be computed before the move on the next line empties the arguments.
    const QString signature = cartSignature(arguments.cartItems);
    m_args = std::move(arguments);
    m_pastItems = toMaps(m_args.pastItems);
    if (first || signature != m_inputSignature) {
        // An empty cart can give a null signature. It is stored as non-null, so that the next call
        // is not mistaken for the first.
        m_inputSignature = signature.isNull() ? QStringLiteral("") : signature;
        m_cartItems = toMaps(m_args.cartItems);
        // Rebuilt together with m_cartItems, one entry per line even when there is no remark, so
        // that one index fits both lists.
        m_remarks.clear();
        for (const Map& line : m_cartItems) {
            m_remarks.append(line.value(kRemarks).isNull() ? QString()
                                                           : line.value(kRemarks).toString());
        }
    }
    render();
}

// Both names are trimmed before they are compared with the rules. Typing a name of one's own over
// an automatic one makes the effective name no longer automatic, which ends the prompting without
// a confirmed answer.
bool CartPage::needsTakeAwayNamePrompt(bool answerConfirmed, const QString& tableName,
                                       const QString& fieldText) {
    if (answerConfirmed) {
        return false;
    }
    const QString opening = tableName.trimmed();
    const QString typed = fieldText.trimmed();
    // A blank field counts as unchanged, so the opening name is judged in its place.
    const QString effective = typed.isEmpty() ? opening : typed;
    return isTakeAwayOrderName(effective) && isAutoGeneratedTakeAwayName(effective) &&
           isAutoGeneratedTakeAwayName(opening);
}

// Takes the first non-blank of the typed text, the table name and the last non-empty name,
// trimmed. The result is empty only when all three are blank.
QString CartPage::effectiveName() const {
    const QString typed =
        m_args.tableNameController ? m_args.tableNameController->text().trimmed() : QString();
    if (!typed.isEmpty()) {
        return typed;
    }
    const QString opening = m_args.tableName.trimmed();
    return opening.isEmpty() ? m_args.lastNonEmptyName.trimmed() : opening;
}

// Stores a draft only: the line's map, the list on screen and the owner stay as they are until the
// caller syncs, renders or notifies. An index past the end is ignored, since the line may have
// gone while its comment sheet was open.
void CartPage::setRemarkText(int index, const QString& text) {
    if (index >= 0 && index < m_remarks.size()) {
        m_remarks[index] = text;
    }
}

// Copies the drafts into the lines. A blank draft removes the key instead of storing an empty
// text; others are stored trimmed, so " no onion " becomes "no onion". The drafts themselves keep
// their spaces.
void CartPage::syncItemRemarksFromControllers() {
    for (qsizetype i = 0; i < m_cartItems.size() && i < m_remarks.size(); ++i) {
        const QString t = m_remarks[i].trimmed();
        if (t.isEmpty()) {
            m_cartItems[i].remove(kRemarks);
        } else {
            m_cartItems[i].insert(kRemarks, t);
        }
    }
}

QList<OrderLine> CartPage::cartItems() const {
    return toLines(m_cartItems);
}

// Syncs first, so the owner receives the current remarks along with the changed quantities.
void CartPage::notifyCartUpdated() {
    syncItemRemarksFromControllers();
    if (m_args.onCartUpdated) {
        m_args.onCartUpdated(toLines(m_cartItems));
    }
}

// m_inputSignature is left as it was, since it describes the cart last handed in, not the edited
// one. Handed in as "Tea:1:" and raised to 2, the line stays at 2 if the owner redraws with
// "Tea:1:", and is reloaded if the owner passes "Tea:2:".
void CartPage::incrementQty(int index) {
    if (index < 0 || index >= m_cartItems.size()) {
        return;
    }
    m_cartItems[index].insert(kQty, MenuItemVariants::quantityOf(m_cartItems[index]) + 1);
    render();
    notifyCartUpdated();
}

void CartPage::decrementQty(int index) {
    if (index < 0 || index >= m_cartItems.size()) {
        return;
    }
    const qint64 qty = MenuItemVariants::quantityOf(m_cartItems[index]);
    // From 2 the quantity drops to 1; from 1 or less the line is taken out, so no line stays in
    // the cart at zero.
    if (qty > 1) {
        m_cartItems[index].insert(kQty, qty - 1);
    } else {
        m_cartItems.removeAt(index);
        // The draft must go with its line, otherwise each later remark would belong to the line
        // before it.
        m_remarks.removeAt(index);
    }
    render();
    notifyCartUpdated();
}

void CartPage::togglePast() {
    m_pastExpanded = !m_pastExpanded;
    render();
}

// Sent lines come first, then new ones, merged by MenuItemVariants. Waiting lines are not
// included. Remarks are those of the last sync, so openBillingSheet() syncs before calling this.
QList<OrderLine> CartPage::allBillableItems() const {
    QList<Map> all = m_pastItems;
    all.append(m_cartItems);
    return MenuItemVariants::mergeByKey(toLines(all));
}

// Returns true when the caller may go on: no question was needed, or it was answered. False means
// the dialog was cancelled or the page was destroyed meanwhile, and the caller must stop.
QCoro::Task<bool> CartPage::ensureTakeAwayName() {
    const QString field =
        m_args.tableNameController ? m_args.tableNameController->text() : QString();
    // With a blank table name the last non-empty name is judged instead, in line with
    // effectiveName().
    const QString opening =
        m_args.tableName.trimmed().isEmpty() ? m_args.lastNonEmptyName : m_args.tableName;
    if (!needsTakeAwayNamePrompt(m_takeAwayConfirmed, opening, field)) {
        co_return true;
    }
    QPointer<CartPage> self = this;
    // Name and names in use are copied before the wait, because setInputs() may replace m_args
    // while the dialog is open.
    const QString name = effectiveName();
    const QSet<QString> inUse = m_args.namesInUse;
    const std::optional<TakeAwayOrderDetails> details =
        co_await TakeAwayNameDialog::show(name, inUse, name);
    // The page is a widget that can be deleted during the dialog; no member may be touched before
    // this check.
    if (!details || !self) {
        co_return false;
    }
    if (m_args.tableNameController) {
        m_args.tableNameController->setText(details->name);
    }
    // Kept in members for the round that sendToKitchen() builds later, which may come after a
    // billing attempt that asked the question.
    m_isFutureOrder = details->isFutureOrder;
    m_scheduledAt = details->scheduledAt;
    // Nothing resets this, so a confirmed answer holds for as long as the page lives. A cancelled
    // dialog leaves it false and the question comes again.
    m_takeAwayConfirmed = true;
    render();
    co_return true;
}

// Sends only the new lines; sent and waiting ones are not part of the round.
QCoro::Task<void> CartPage::sendToKitchen() {
    QPointer<CartPage> self = this;
    const bool goOn = co_await ensureTakeAwayName();
    if (!goOn || !self) {
        co_return;
    }
    // Drafts typed but not saved through the comment sheet reach the round only through this sync.
    syncItemRemarksFromControllers();
    OrderConfirmation round;
    round.lines = toLines(m_cartItems);
    round.isPaid = false;
    round.tableName = effectiveName();
    round.overallRemarks = QString();
    round.isFutureOrder = m_isFutureOrder;
    round.scheduledAt = m_scheduledAt;
    // The hand-off is not awaited, so the page goes on to close without waiting for the outcome.
    // The round is a full copy and does not depend on the page.
    RoundHandOff::send(m_args.onConfirm, std::move(round));
    if (m_args.closeAfterOrder) {
        m_args.closeAfterOrder();
    } else {
        ui::Navigator::root().back();
    }
}

// Bills sent and new lines together. Lines and name are fixed before the billing hook runs, so
// later redraws do not change the request.
QCoro::Task<void> CartPage::openBillingSheet() {
    QPointer<CartPage> self = this;
    const bool goOn = co_await ensureTakeAwayName();
    if (!goOn || !self) {
        co_return;
    }
    syncItemRemarksFromControllers();
    const QList<OrderLine> lines = allBillableItems();
    // Can happen although the Billing button was visible: waiting lines make the button show, but
    // they are not billable.
    if (lines.isEmpty()) {
        AppMessenger::show(QStringLiteral("Empty cart"),
                           QStringLiteral("Add items before billing."));
        co_return;
    }
    const QString name = effectiveName();
    // A copy of the hook, so the call below uses the same function that was tested for being set.
    const OrderingBillingHooks::CartBilling billing =
        OrderingBillingHooks::instance().runCartBilling;
    if (!billing) {
        co_await OrderingBillingHooks::showBillingUnavailable();
        co_return;
    }
    const OnConfirm onConfirm = m_args.onConfirm;
    // Captures copies and not the page, so it can still confirm after the cart has been closed.
    // The captures live in the lambda object, not in the coroutine's frame, so the holder of this
    // function must keep it until the task it returned has finished.
    OrderingBillingHooks::Submit submit =
        [onConfirm, name](QList<OrderLine> items, QString transactionId) -> QCoro::Task<void> {
        OrderConfirmation billed;
        billed.lines = std::move(items);
        billed.tableName = name;
        billed.fromBilling = true;
        billed.transactionId = transactionId;
        // Without a callback the task simply completes.
        if (onConfirm) {
            co_await onConfirm(std::move(billed));
        }
    };
    OrderingBillingHooks::CartBillingRequest request;
    request.lines = lines;
    request.tableName = name;
    request.orderDocId = m_args.orderDocId;
    // The sent lines as this page saw them, unmerged and without the new ones, next to the merged
    // list in request.lines.
    request.storedLinesSeen = toLines(m_pastItems);
    request.submit = std::move(submit);
    // No value means there is nothing left to do. A value carries a closing step, which may itself
    // be an empty function and is therefore tested again before the call.
    const std::optional<std::function<void()>> finish = co_await billing(std::move(request));
    if (!finish || !self) {
        co_return;
    }
    // Goes through the event loop once before the closing step, so events already due are handled
    // first. This is another suspension, so the page has to be checked again after it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) {
        co_return;
    }
    if (*finish) {
        (*finish)();
    }
}

// Edits the remark of one new line. The index is checked here and again in setRemarkText(), as the
// cart can change while the sheet is open.
QCoro::Task<void> CartPage::showCommentSheet(int index) {
    if (index < 0 || index >= m_cartItems.size()) {
        co_return;
    }
    QPointer<CartPage> self = this;
    const QString name = lineName(m_cartItems[index]);
    const QString initial = m_remarks.value(index);
    // Everything is captured by value, because the function is moved into the sheet call and must
    // not refer to this coroutine's locals.
    std::function<void(ui::BottomSheet*)> fill = [self, index, initial](ui::BottomSheet* sheet) {
        // Remembered while the sheet is being filled, so that Save closes this route and not
        // whichever one is on top at the time of the click.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("commentSheet"));
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 4, 20, 20);
        layout->setSpacing(12);
        auto* field = new QPlainTextEdit(initial, content);
        field->setObjectName(QStringLiteral("commentField"));
        field->setPlaceholderText(QStringLiteral("e.g. less spicy, no onion, extra sauce…"));
        // Room for three text lines plus 18 pixels: with a line spacing of 20 that is 78.
        field->setFixedHeight(3 * field->fontMetrics().lineSpacing() + 18);
        field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #CCCCCC;"
                                            " border-radius: 6px; padding: 4px;"
                                            " font-size: 14px; }"));
        layout->addWidget(field);
        auto* save = OrderingStyle::filledButton(QStringLiteral("Save Comment"), content);
        save->setObjectName(QStringLiteral("saveCommentButton"));
        layout->addWidget(save);
        // Each change goes straight into the draft, so the text is not lost when the sheet is
        // dismissed. The sheet's content is the connection's context, which ends it with the
        // sheet; the page may go earlier, hence the test of self.
        QObject::connect(field, &QPlainTextEdit::textChanged, content, [self, index, field] {
            if (self) {
                self->setRemarkText(index, field->toPlainText());
            }
        });
        QObject::connect(save, &QPushButton::clicked, content,
                         [route] { ui::Navigator::root().removeRoute(route, true); });
        sheet->setContent(content);
        field->setFocus();
    };
    ui::BottomSheetOptions sheetOptions;
    sheetOptions.name = QStringLiteral("cart_comment_sheet");
    sheetOptions.title = name;
    sheetOptions.maxWidth = 560;
    const QVariant saved = co_await ui::showBottomSheet(std::move(fill), std::move(sheetOptions));
    if (!self) {
        co_return;
    }
    // Save closes the route with true. Any other result only redraws: the row then shows the
    // draft, but the owner is not told of it until the next notification.
    if (saved.isValid() && saved.toBool()) {
        syncItemRemarksFromControllers();
        render();
        notifyCartUpdated();
    } else {
        render();
    }
}

// Read-only block of sent lines. The header with its totals is always there; the rows exist only
// while it is expanded.
QWidget* CartPage::buildPastSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("pastSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(12, 10, 12, 6);
    layout->setSpacing(6);

    // Units, as opposed to the number of lines: two lines with quantities 3 and 1 read "2 items ·
    // 4 qty".
    qint64 qty = 0;
    for (const Map& line : m_pastItems) {
        qty += MenuItemVariants::quantityOf(line);
    }
    const qsizetype n = m_pastItems.size();
    auto* header = new QPushButton(section);
    header->setObjectName(QStringLiteral("pastHeader"));
    header->setCursor(Qt::PointingHandCursor);
    header->setMinimumHeight(52);
    header->setStyleSheet(QStringLiteral("QPushButton#pastHeader { background: #F3F4F6;"
                                         " border: none; border-radius: 8px; text-align: left; }"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 6, 12, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(
        QStringLiteral("Past Items"),
        QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(OrderingStyle::text()),
        header));
    auto* summary = label(QStringLiteral("%1 %2 · %3 qty · %4")
                              .arg(n)
                              .arg(n == 1 ? QStringLiteral("item") : QStringLiteral("items"))
                              .arg(qty)
                              .arg(MenuItemVariants::rupees(subtotal(m_pastItems))),
                          OrderingStyle::hintTextCss(), header);
    summary->setObjectName(QStringLiteral("pastSummary"));
    texts->addWidget(summary);
    headerLayout->addLayout(texts, 1);
    headerLayout->addWidget(label(QStringLiteral("non editable"),
                                  QStringLiteral("font-size: 11px; color: %1; font-style: italic;")
                                      .arg(OrderingStyle::mutedText()),
                                  header));
    auto* arrow = new QLabel(header);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setPixmap(
        orderingIconPixmap(m_pastExpanded ? OrderingIcon::arrowUp : OrderingIcon::arrowDown,
                           QColor(0x6B, 0x72, 0x80), 18));
    headerLayout->addWidget(arrow);
    // The click leads to render(), which replaces this very header, so nothing here may be relied
    // on afterwards.
    connect(header, &QPushButton::clicked, this, [this] { togglePast(); });
    layout->addWidget(header);

    if (m_pastExpanded) {
        for (const Map& line : m_pastItems) {
            auto* row = new QWidget(section);
            row->setObjectName(QStringLiteral("pastRow"));
            auto* rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(8, 2, 8, 2);
            rowLayout->setSpacing(0);
            auto* top = new QHBoxLayout;
            auto* name = label(QString(), OrderingStyle::bodyTextCss(), row);
            // Cut with an ellipsis at 220 pixels to keep a sent row on one line, whereas names of
            // new lines wrap.
            name->setText(name->fontMetrics().elidedText(lineName(line), Qt::ElideRight, 220));
            top->addWidget(name, 1);
            top->addWidget(label(QStringLiteral("×%1").arg(MenuItemVariants::quantityOf(line)),
                                 OrderingStyle::hintTextCss(), row));
            top->addSpacing(12);
            top->addWidget(label(MenuItemVariants::rupees(lineTotal(line)),
                                 QStringLiteral("font-size: 14px; font-weight: 600;"), row));
            rowLayout->addLayout(top);
            const QString remark =
                line.value(kRemarks).isNull() ? QString() : line.value(kRemarks).toString();
            // A remark of nothing but spaces gets no line of its own.
            if (!remark.trimmed().isEmpty()) {
                rowLayout->addWidget(
                    label(QStringLiteral("* ") + remark,
                          QStringLiteral("font-size: 12px; color: %1;").arg(OrderingStyle::error()),
                          row));
            }
            layout->addWidget(row);
        }
        auto* total = new QHBoxLayout;
        total->setContentsMargins(8, 4, 8, 0);
        total->addWidget(label(QStringLiteral("Past subtotal"),
                               QStringLiteral("font-size: 13px; font-weight: 600;"), section));
        total->addStretch(1);
        total->addWidget(label(MenuItemVariants::rupees(subtotal(m_pastItems)),
                               QStringLiteral("font-size: 13px; font-weight: 700;"), section));
        layout->addLayout(total);
    }
    auto* divider = new QFrame(section);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
    layout->addWidget(divider);
    return section;
}

// One block for both states: a non-empty waitingError means refused and puts the reason in the
// heading. The rows have no controls, so these lines cannot be edited here.
QWidget* CartPage::buildWaitingSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    const bool refused = !m_args.waitingError.isEmpty();
    section->setObjectName(refused ? QStringLiteral("waitingSectionRefused")
                                   : QStringLiteral("waitingSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(12, 8, 12, 6);
    layout->setSpacing(4);
    const QString colour = refused ? OrderingStyle::error() : AppColors::accent.name();
    auto* heading =
        label(refused ? QStringLiteral("Not sent: ") + m_args.waitingError
                      : QStringLiteral("Waiting for the server"),
              QStringLiteral("font-size: 13px; font-weight: 700; color: %1;").arg(colour), section);
    heading->setObjectName(QStringLiteral("waitingTitle"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    for (const OrderLine& line : m_args.waitingItems) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(8, 0, 8, 0);
        row->addWidget(label(line.name(), OrderingStyle::bodyTextCss(), section), 1);
        row->addWidget(label(QStringLiteral("×%1").arg(line.quantity()),
                             OrderingStyle::hintTextCss(), section));
        layout->addLayout(row);
    }
    auto* divider = new QFrame(section);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
    layout->addWidget(divider);
    return section;
}

// The index must be valid. The click handlers keep it, not the line, which works because each
// change in the number of lines is followed by render(), and that builds fresh rows with new
// indices.
QWidget* CartPage::buildNewLineRow(int index, QWidget* parent) {
    const Map& line = m_cartItems[index];
    const qint64 qty = MenuItemVariants::quantityOf(line);
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("cartRow:") + lineName(line));
    // QLabel derives from QFrame, so the first rule would underline every label in the row too;
    // the second one takes that off again.
    row->setStyleSheet(QStringLiteral("QFrame { border-bottom: 1px solid #F0F0F0; }"
                                      " QLabel { border: none; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);

    // The whole text area is the "add one" control. The stepper on the right holds only minus and
    // the count.
    auto* tap = new QPushButton(row);
    tap->setObjectName(QStringLiteral("cartLineTap"));
    tap->setCursor(Qt::PointingHandCursor);
    tap->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    auto* texts = new QVBoxLayout(tap);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* name = label(
        lineName(line),
        QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(OrderingStyle::text()),
        tap);
    name->setObjectName(QStringLiteral("cartLineName"));
    name->setWordWrap(true);
    texts->addWidget(name);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(label(MenuItemVariants::rupees(MenuItemVariants::priceOf(line)),
                              OrderingStyle::hintTextCss(), tap));
    if (qty > 0) {
        auto* q = label(QStringLiteral("×%1").arg(qty),
                        QStringLiteral("font-size: 13px; font-weight: 700; color: %1;")
                            .arg(OrderingStyle::accent()),
                        tap);
        q->setObjectName(QStringLiteral("cartLineQty"));
        priceRow->addWidget(q);
    }
    priceRow->addStretch(1);
    texts->addLayout(priceRow);
    // Read from the draft, not from the line's map, so that text not yet synced shows as well.
    const QString remark = m_remarks.value(index).trimmed();
    if (!remark.isEmpty()) {
        auto* r =
            label(QStringLiteral("* ") + remark,
                  QStringLiteral("font-size: 12px; color: %1;").arg(OrderingStyle::error()), tap);
        r->setObjectName(QStringLiteral("cartLineRemark"));
        r->setWordWrap(true);
        texts->addWidget(r);
    }
    // A QPushButton computes its size from its own text and icon and ignores a layout set on it.
    // The height is therefore taken from the layout, after the last text has been added.
    tap->setMinimumHeight(texts->sizeHint().height());
    connect(tap, &QPushButton::clicked, this, [this, index] { incrementQty(index); });
    layout->addWidget(tap, 1);

    auto* comment = new QToolButton(row);
    comment->setObjectName(QStringLiteral("commentButton"));
    comment->setCursor(Qt::PointingHandCursor);
    comment->setAutoRaise(true);
    comment->setIconSize(QSize(20, 20));
    if (remark.isEmpty()) {
        comment->setIcon(orderingIcon(OrderingIcon::comment, QColor(0x6B, 0x72, 0x80)));
        comment->setToolTip(QStringLiteral("Add comment"));
    } else {
        comment->setIcon(orderingIcon(OrderingIcon::commentFilled, AppColors::accent));
        comment->setToolTip(QStringLiteral("Edit comment"));
    }
    connect(comment, &QToolButton::clicked, this,
            [this, index] { runDetached(showCommentSheet(index), kTag); });
    layout->addWidget(comment);

    auto* stepper = new QFrame(row);
    stepper->setObjectName(QStringLiteral("stepper"));
    stepper->setStyleSheet(QStringLiteral("QFrame#stepper { background: %1; border-radius: 14px; }"
                                          " QLabel { color: white; font-weight: 700; }")
                               .arg(OrderingStyle::darkAccent()));
    stepper->setFixedHeight(30);
    auto* steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(4, 2, 10, 2);
    auto* minus = new QToolButton(stepper);
    minus->setObjectName(QStringLiteral("minusButton"));
    minus->setAutoRaise(true);
    minus->setIcon(orderingIcon(OrderingIcon::minus, Qt::white, 16));
    connect(minus, &QToolButton::clicked, this, [this, index] { decrementQty(index); });
    steps->addWidget(minus);
    auto* q = new QLabel(QString::number(qty), stepper);
    q->setObjectName(QStringLiteral("stepperQty"));
    steps->addWidget(q);
    layout->addWidget(stepper, 0, Qt::AlignVCenter);
    return row;
}

// Rebuilds the list from the members each time instead of updating rows. Call it after any change
// to lines, drafts or the expanded state.
void CartPage::render() {
    // Lines waiting for the server count as sent: they show, and so does the list.
    const bool hasPast = !m_pastItems.isEmpty() || !m_args.waitingItems.isEmpty();
    const bool hasNew = !m_cartItems.isEmpty();
    m_empty->setVisible(!hasPast && !hasNew);
    m_scroll->setVisible(hasPast || hasNew);
    m_sendBar->setVisible(hasNew);
    m_sendSubtotal->setText(MenuItemVariants::rupees(subtotal(m_cartItems)));
    m_billing->setVisible(m_args.showBilling && (hasPast || hasNew));

    // takeWidget() passes ownership to this method. The old list is deleted later, not at once,
    // because render() often runs inside a click handler of a button in that list.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->deleteLater();
    }
    // Has no parent yet; setWidget() below makes the scroll area its owner.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cartListContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("QWidget#cartListContent { background: white; }"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!m_pastItems.isEmpty()) {
        layout->addWidget(buildPastSection(content));
    }
    if (!m_args.waitingItems.isEmpty()) {
        layout->addWidget(buildWaitingSection(content));
    }
    if (hasNew) {
        auto* heading = new QLabel(QStringLiteral("New Items"), content);
        heading->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700; color: %1;"
                                              " padding: 10px 12px 4px 12px;")
                                   .arg(OrderingStyle::mutedText()));
        layout->addWidget(heading);
        // The position in m_cartItems is what each row's handlers use to find their line and
        // draft.
        for (int i = 0; i < m_cartItems.size(); ++i) {
            layout->addWidget(buildNewLineRow(i, content));
        }
    } else if (hasPast) {
        auto* hint = new QLabel(QStringLiteral("Add more items from the menu"), content);
        hint->setObjectName(QStringLiteral("addMoreHint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet(OrderingStyle::hintTextCss() + QStringLiteral(" padding: 16px;"));
        layout->addWidget(hint);
    }
    layout->addStretch(1);
    layout->addSpacing(72); // keeps the last row clear of the Billing button
    m_scroll->setWidget(content);
    m_listContent = content;
    // The send bar may have just appeared or gone, which moves the button's lower edge.
    placeBillingButton();
}

// Puts the button 16 pixels from the right and above the send bar, if that shows. In a page of 400
// by 700 with a button of 120 by 44 and a bar of 58, it goes to x 264, y 582; without the bar y is
// 640.
void CartPage::placeBillingButton() {
    m_billing->adjustSize();
    // isVisibleTo: the first placement runs while the cart itself is being shown, before
    // isVisible() is true for any of its children.
    const int bottom = m_sendBar->isVisibleTo(this) ? m_sendBar->height() : 0;
    m_billing->move(width() - m_billing->width() - 16,
                    height() - bottom - m_billing->height() - 16);
    // The new list may lie above the button in the stacking order, so it is brought to the front
    // each time.
    m_billing->raise();
}

// No layout moves the button, so each change in size has to place it anew.
void CartPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBillingButton();
}

} // namespace velmora
