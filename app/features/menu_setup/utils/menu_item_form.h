#pragma once

#include "platform/docstore/value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The menu item editor's pricing forms, in the order the selector shows them.
enum class PricingMode { single, halfFull, variants };

QString pricingModeLabel(PricingMode mode);

struct VariantRow {
    QString title;
    QString price;
};

// Field errors of the editor after a save attempt; empty texts where a field is fine.
struct MenuItemFormErrors {
    QString name;
    QString singlePrice;
    QString halfPrice;
    QString fullPrice;
    QStringList variantTitles; // one per row
    QStringList variantPrices; // one per row

    bool hasAny() const;
};

// "Enter <word>" for an empty text, "Enter a valid <word>" for a text that is not a finite
// number or is negative; empty when the text is a valid price.
QString menuPriceError(const QString& text, const QString& word);

// A price for display in a field: nothing for no value, a whole number without a decimal point
// (250 for 250.0), any other number in its shortest decimal form (12.5).
QString formatMenuPrice(const docstore::Value& value);

// The order-line names of the variant rows of one item: "<item> (<title>)", or with the price
// "<item> (<title> — ₹<price>)" when another row has the same title (letter case ignored);
// names given twice get " #2", " #3"... in row order.
QStringList variantLineNames(const QString& itemName, const QList<VariantRow>& rows);

// What the menu item editor holds while it is open: the texts of all three pricing forms (kept
// while the admin switches between them) and the current form. Only the current form's fields
// are validated and written.
class MenuItemForm {
public:
    QString name;
    QString singlePrice;
    QString halfPrice;
    QString fullPrice;
    QList<VariantRow> variants;
    PricingMode mode = PricingMode::single;

    // The starting state of edit mode from a copy of the item document.
    static MenuItemForm fromItemData(const docstore::Map& data);

    // Makes a form current; switching to variants with no row adds one empty row.
    void selectPricingMode(PricingMode newMode);
    void addVariantRow();
    void removeVariantRow(int index);

    MenuItemFormErrors validate() const;

    // `priceType` and the price fields of the current form.
    docstore::Map pricingPayload(const QString& itemName) const;
    // `name` plus the pricing fields.
    docstore::Map fieldsForWrite(const QString& itemName) const;
    // fieldsForWrite plus deletes of the other forms' price fields.
    docstore::Map fieldsForUpdate(const QString& itemName) const;
};

} // namespace velmora
