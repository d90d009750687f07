#pragma once

#include "app/core/utils/tax_calculator.h"
#include "platform/docstore/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What the bill editor works on, apart from its widgets: copies of the bill's lines with their
// quantities, the bill's tax rates, six whole-number fields as texts (subtotal, tax, discount,
// cash, online, total) and the manual-total state. Each operation leaves the fields consistent;
// prepareSave() checks them and builds the changed bill for the bill store.
//
// Total = subtotal + tax − discount + the bill's extra charge (kept as stored, never edited
// here). A bill stored without tax rates keeps its stored tax until a line changes; the
// restaurant's current rates taken over meanwhile apply from that change on. A bill with rates
// keeps its own rates.
class EditTransactionModel {
public:
    EditTransactionModel(QString documentId, docstore::Map bill);

    const QString& documentId() const { return m_documentId; }
    const docstore::Map& bill() const { return m_bill; }
    const QList<docstore::Map>& items() const { return m_items; }
    double cgstPercentage() const { return m_cgst; }
    double sgstPercentage() const { return m_sgst; }
    bool hasOwnRates() const { return m_hasOwnRates; }
    qint64 extra() const { return m_extra; }
    bool isEditingTotal() const { return m_editingTotal; }
    bool useManualTotal() const { return m_manualTotal; }

    // The field texts as the editor shows them.
    QString subtotalText;
    QString taxText;
    QString discountText;
    QString cashText;
    QString onlineText;
    QString totalText;

    static qint64 lineQuantity(const docstore::Map& line);
    static qint64 linePrice(const docstore::Map& line);
    qint64 linesSubtotal() const;
    // The CGST and SGST shown and stored: the stored ones while the stored tax is kept.
    TaxBreakdown taxBreakdown() const;
    qint64 computedTotal() const;
    qint64 total() const;

    // The restaurant's rates, loaded for a bill without rates of its own (ignored otherwise).
    void takeRestaurantRates(double cgstPercentage, double sgstPercentage);
    // The line's quantity + step, never below 0 (a line at 0 stays listed).
    void updateItemQty(int index, int step);
    // A chosen menu item: one more of the first line of that exact name, else a new line.
    void addItemFromMenu(const docstore::Value& name, const docstore::Value& price);
    void setDiscountText(const QString& text);
    void setCashText(const QString& text) { cashText = text; }
    void setOnlineText(const QString& text) { onlineText = text; }
    void startEditingTotal();
    void setTotalText(const QString& text) { totalText = text; }
    // A whole number ≥ 0 in the total field becomes the total (the discount follows); false and
    // nothing changes for anything else.
    bool applyManualTotal();

    // The changed bill to store, or the message that refuses the save.
    struct SaveCheck {
        std::optional<docstore::Map> changed;
        QString message;
    };
    SaveCheck prepareSave();

    // Whole-number field text; anything else counts as 0.
    static qint64 fieldValue(const QString& text);

private:
    void syncTotalsFromItems();
    void alignPaymentFieldsToTotal();
    void recalculateTotals();
    void resetTotalOverride();

    QString m_documentId;
    docstore::Map m_bill;
    QList<docstore::Map> m_items;
    double m_cgst = 0;
    double m_sgst = 0;
    bool m_hasOwnRates = false;
    // The bill's stored tax stands until a line changes (a bill without rates of its own).
    bool m_keepStoredTax = false;
    TaxBreakdown m_storedTax;
    qint64 m_extra = 0;
    bool m_editingTotal = false;
    bool m_manualTotal = false;
};

} // namespace velmora
