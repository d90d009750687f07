/*
 * Recalculates a stored bill while its lines, discount, total and payment are edited, and builds
 * the changed bill for saving. A line change flows one way: the lines give the subtotal, the
 * subtotal gives the tax, these with discount and extra charge give the total, and the cash and
 * online fields are then fitted to it. Two flags interrupt that flow: one holds the stored tax,
 * the other lets a typed total stand in for the computed one. They must be cleared before a
 * recalculation, because the steps after it read them.
 */
#include "app/features/transactions/models/edit_transaction_model.h"

#include "app/features/transactions/models/payment_split.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/transaction_bill_service.h"
#include "app/records/bill.h"
#include "app/records/stored_text.h"

#include <algorithm>

namespace velmora {

using docstore::Map;
using docstore::Value;

EditTransactionModel::EditTransactionModel(QString documentId, Map bill)
    : m_documentId(std::move(documentId))
    , m_bill(std::move(bill)) {
    for (const Value& line : m_bill.value(BillFields::items).toArray()) {
        // Entries that are not maps are left out here, and so also out of the bill that
        // prepareSave builds.
        if (line.isMap()) {
            m_items.append(line.toMap());
        }
    }
    const Bill stored = Bill::decode(m_documentId, m_bill);
    m_cgst = stored.cgstPercentage;
    m_sgst = stored.sgstPercentage;
    m_hasOwnRates = m_cgst > 0 || m_sgst > 0;
    m_extra = TransactionBillService::extraCharge(m_bill);
    if (!m_hasOwnRates) {
        m_keepStoredTax = true;
        const qint64 storedTax = stored.tax;
        m_storedTax = TaxCalculator::fromTransaction(m_bill);
        // When the two amounts read from the bill do not add up to its tax, the whole tax is kept
        // as one amount with both rates 0, so a tax of 50 becomes (0, 0, 50, 0).
        if (m_storedTax.cgstAmount() + m_storedTax.sgstAmount() != storedTax) {
            m_storedTax = TaxBreakdown(0, 0, storedTax, 0);
        }
    }
    subtotalText = QString::number(stored.subtotal);
    taxText = QString::number(stored.tax);
    discountText = QString::number(stored.discount);
    cashText = QString::number(stored.cashAmount);
    onlineText = QString::number(stored.onlineAmount);
    totalText = QString::number(stored.total);
    // Replaces the stored subtotal, and the tax of a bill with rates, by what the lines give. It
    // has to run before the total check below, which compares the stored total with these new
    // values.
    syncTotalsFromItems();
    alignPaymentFieldsToTotal();
    // A stored total that the fields do not give stands as a total set by hand.
    if (fieldValue(totalText) != computedTotal()) {
        m_manualTotal = true;
    }
}

qint64 EditTransactionModel::fieldValue(const QString& text) {
    return wholeAmountOf(text).value_or(0);
}

qint64 EditTransactionModel::lineQuantity(const Map& line) {
    return transactionAsInt(line.value(BillLineFields::qty));
}

qint64 EditTransactionModel::linePrice(const Map& line) {
    return transactionAsInt(line.value(BillLineFields::price));
}

qint64 EditTransactionModel::linesSubtotal() const {
    qint64 sum = 0;
    for (const Map& line : m_items) {
        sum += lineQuantity(line) * linePrice(line);
    }
    return sum;
}

TaxBreakdown EditTransactionModel::taxBreakdown() const {
    if (m_keepStoredTax) {
        return m_storedTax;
    }
    return TaxCalculator::calculate(static_cast<double>(fieldValue(subtotalText)), m_cgst, m_sgst);
}

qint64 EditTransactionModel::computedTotal() const {
    return fieldValue(subtotalText) + fieldValue(taxText) - fieldValue(discountText) + m_extra;
}

// A typed total counts only while the manual flag is set. If its text is not a whole number, the
// computed total is used instead of 0.
qint64 EditTransactionModel::total() const {
    if (m_manualTotal) {
        if (const std::optional<qint64> typed = wholeAmountOf(totalText)) {
            return *typed;
        }
    }
    return computedTotal();
}

void EditTransactionModel::syncTotalsFromItems() {
    const qint64 subtotal = linesSubtotal();
    subtotalText = QString::number(subtotal);
    // The kept tax does not follow the subtotal, so only the subtotal field changes here.
    if (m_keepStoredTax) {
        taxText = QString::number(m_storedTax.cgstAmount() + m_storedTax.sgstAmount());
        return;
    }
    const TaxBreakdown tax =
        TaxCalculator::calculate(static_cast<double>(subtotal), m_cgst, m_sgst);
    taxText = QString::number(tax.cgstAmount() + tax.sgstAmount());
}

void EditTransactionModel::alignPaymentFieldsToTotal() {
    const qint64 t = total();
    const qint64 cash = fieldValue(cashText);
    const qint64 online = fieldValue(onlineText);
    // A negative total is left for prepareSave to refuse.
    if (t < 0 || cash + online == t) {
        return;
    }
    // A payment made in one way stays so. With both in use, online is kept and cash takes the
    // difference: 300 + 200 fitted to 450 gives 250 + 200. Cash can fall below 0 when online
    // exceeds the total, and prepareSave then refuses it.
    if (online == 0) {
        cashText = QString::number(t);
    } else if (cash == 0) {
        onlineText = QString::number(t);
    } else {
        cashText = QString::number(t - online);
    }
}

void EditTransactionModel::resetTotalOverride() {
    m_manualTotal = false;
    m_editingTotal = false;
}

void EditTransactionModel::recalculateTotals() {
    // Both flags are cleared first: syncTotalsFromItems would otherwise return the stored tax, and
    // alignPaymentFieldsToTotal would fit the payment to the old typed total.
    resetTotalOverride();
    m_keepStoredTax = false;
    syncTotalsFromItems();
    alignPaymentFieldsToTotal();
}

void EditTransactionModel::takeRestaurantRates(double cgstPercentage, double sgstPercentage) {
    if (m_hasOwnRates) {
        return;
    }
    m_cgst = cgstPercentage;
    m_sgst = sgstPercentage;
    // While the stored tax is kept, the rates are only remembered for the next line change. If a
    // line changed before they arrived, the fields are recalculated now.
    if (!m_keepStoredTax) {
        syncTotalsFromItems();
        alignPaymentFieldsToTotal();
    }
}

void EditTransactionModel::updateItemQty(int index, int step) {
    if (index < 0 || index >= m_items.size()) {
        return;
    }
    Map& line = m_items[index];
    // A step of -2 on a quantity of 1 gives 0. Even a step that changes nothing ends the manual
    // total and the kept tax.
    line.insert(BillLineFields::qty, std::max<qint64>(0, lineQuantity(line) + step));
    recalculateTotals();
}

void EditTransactionModel::addItemFromMenu(const Value& name, const Value& price) {
    const QString text = storedText(name).value_or(QString());
    if (text.isEmpty()) {
        return;
    }
    bool found = false;
    for (Map& line : m_items) {
        if (storedText(line.value(BillLineFields::name)).value_or(QString()) == text) {
            // The line keeps its own price, whatever the menu asks now, and a line at 0 comes back
            // with 1.
            line.insert(BillLineFields::qty, lineQuantity(line) + 1);
            found = true;
            break;
        }
    }
    if (!found) {
        m_items.append(Map{{BillLineFields::name, text},
                           {BillLineFields::qty, 1},
                           {BillLineFields::price, transactionAsInt(price)}});
    }
    recalculateTotals();
}

void EditTransactionModel::setDiscountText(const QString& text) {
    discountText = text;
    // Cleared before the alignment, so the payment follows the total that the new discount gives.
    resetTotalOverride();
    alignPaymentFieldsToTotal();
}

void EditTransactionModel::startEditingTotal() {
    totalText = QString::number(total());
    m_editingTotal = true;
}

bool EditTransactionModel::applyManualTotal() {
    const std::optional<qint64> typed = wholeAmountOf(totalText.trimmed());
    if (!typed || *typed < 0) {
        return false;
    }
    m_manualTotal = true;
    m_editingTotal = false;
    // The current discount is left out, since the new one replaces it. With 440 charged, a typed
    // 400 gives a discount of 40. A typed 500 gives 0, and only the manual flag then holds the
    // total at 500.
    const qint64 charged = fieldValue(subtotalText) + fieldValue(taxText) + m_extra;
    discountText = QString::number(std::max<qint64>(0, charged - *typed));
    totalText = QString::number(*typed);
    alignPaymentFieldsToTotal();
    return true;
}

EditTransactionModel::SaveCheck EditTransactionModel::prepareSave() {
    if (m_documentId.trimmed().isEmpty()) {
        return {std::nullopt,
                QStringLiteral("Missing transaction id. Go back and open the transaction again.")};
    }
    // Also fits payment fields typed since the last change: with a total of 500, cash 100 and
    // online 200 are saved as 300 and 200.
    syncTotalsFromItems();
    alignPaymentFieldsToTotal();
    const qint64 subtotal = fieldValue(subtotalText);
    const TaxBreakdown tax = taxBreakdown();
    const qint64 discount = fieldValue(discountText);
    const qint64 t = total();
    const qint64 cash = fieldValue(cashText);
    const qint64 online = fieldValue(onlineText);
    if (t < 0) {
        return {std::nullopt, QStringLiteral("Total cannot be negative.")};
    }
    QList<Map> kept;
    docstore::Array keptValues;
    for (const Map& line : m_items) {
        if (lineQuantity(line) > 0) {
            kept.append(line);
            keptValues.append(Value(line));
        }
    }
    if (kept.isEmpty()) {
        return {std::nullopt,
                QStringLiteral("Keep at least one item with quantity greater than 0.")};
    }
    // The alignment has already made the sum match, so what is caught here is a negative part,
    // such as cash -30 beside online 480 for a total of 450.
    if (cash < 0 || online < 0 || cash + online != t) {
        return {std::nullopt, QStringLiteral("Cash (\u20B9%1) + Online (\u20B9%2) must equal total "
                                             "(\u20B9%3).")
                                  .arg(cash)
                                  .arg(online)
                                  .arg(t)};
    }
    // Starting from the stored bill carries over the fields the editor does not touch, the extra
    // charge among them.
    Map changed = m_bill;
    changed.insert(BillFields::items, keptValues);
    changed.insert(BillFields::subtotal, subtotal);
    changed.insert(BillFields::tax, tax.cgstAmount() + tax.sgstAmount());
    changed.insert(BillFields::cgstPercentage, m_keepStoredTax ? tax.cgstPercentage() : m_cgst);
    changed.insert(BillFields::sgstPercentage, m_keepStoredTax ? tax.sgstPercentage() : m_sgst);
    changed.insert(BillFields::cgstAmount, tax.cgstAmount());
    changed.insert(BillFields::sgstAmount, tax.sgstAmount());
    changed.insert(BillFields::discount, discount);
    changed.insert(BillFields::total, t);
    changed.insert(BillFields::cashAmount, cash);
    changed.insert(BillFields::onlineAmount, online);
    return {changed, QString()};
}

} // namespace velmora
