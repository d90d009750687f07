/*
 * Converts between a stored menu item and the texts typed in its editor, and checks those texts.
 * Data comes in through fromItemData, which picks the pricing mode from the fields it finds; the
 * mode then decides what validate checks and what pricingPayload writes. Prices stay as text until
 * the payload is built, where text that does not parse counts as 0, so validate has to pass before
 * a write. fieldsForUpdate builds on fieldsForWrite, which builds on pricingPayload.
 */
#include "app/features/menu_setup/utils/menu_item_form.h"

#include "app/core/services/menu_cache_item.h"
#include "app/records/menu_item.h"

#include <QLocale>
#include <QSet>

#include <cmath>

namespace velmora {

using docstore::FieldValue;
using docstore::Map;
using docstore::Value;

namespace {

const QString& kPriceType = MenuItemFields::priceType;
const QString& kPrice = MenuItemFields::price;
const QString& kHalfPrice = MenuItemFields::halfPrice;
const QString& kFullPrice = MenuItemFields::fullPrice;
const QString& kVariants = MenuItemFields::variants;

std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A field's price; validation lets no unreadable text through, which would count as 0.
double priceOf(const QString& text) {
    return readNumber(text).value_or(0.0);
}

} // namespace

QString pricingModeLabel(PricingMode mode) {
    switch (mode) {
    case PricingMode::single:
        return QStringLiteral("Normal Price");
    case PricingMode::halfFull:
        return QStringLiteral("Half + Full");
    case PricingMode::variants:
        return QStringLiteral("Custom\nPrice/Variants");
    }
    return {};
}

bool MenuItemFormErrors::hasAny() const {
    // validate adds one entry per variant row, empty when the row is fine, so a list with entries
    // does not yet mean an error; the texts themselves must be checked.
    auto anyIn = [](const QStringList& list) {
        for (const auto& text : list) {
            if (!text.isEmpty()) {
                return true;
            }
        }
        return false;
    };
    return !name.isEmpty() || !singlePrice.isEmpty() || !halfPrice.isEmpty() ||
           !fullPrice.isEmpty() || anyIn(variantTitles) || anyIn(variantPrices);
}

QString menuPriceError(const QString& text, const QString& word) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Enter ") + word;
    }
    const auto value = readNumber(trimmed);
    // Zero passes, so an item can be free; only numbers below it are refused.
    if (!value || *value < 0) {
        return QStringLiteral("Enter a valid ") + word;
    }
    return {};
}

QString formatMenuPrice(const Value& value) {
    if (value.isNull()) {
        return {};
    }
    if (value.isInt()) {
        return QString::number(value.toInt());
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound lies just under 2^53 (about 9.007e15), up to which a double holds every whole
        // number exactly, so the cast to qint64 can neither overflow nor change the value. 250.0
        // becomes "250".
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15) {
            return QString::number(static_cast<qint64>(d));
        }
        // The shortest form that reads back as the same double: 0.1 gives "0.1", not a long tail
        // of digits.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return menuValueText(value);
}

QStringList variantLineNames(const QString& itemName, const QList<VariantRow>& rows) {
    QStringList names;
    QSet<QString> taken;
    for (const auto& row : rows) {
        const QString title = row.title.trimmed();
        int sameTitle = 0;
        // The count includes the row itself, so a unique title gives 1. With "Small" and "small"
        // both rows count 2, and both get their price in the name.
        for (const auto& other : rows) {
            if (other.title.trimmed().compare(title, Qt::CaseInsensitive) == 0) {
                ++sameTitle;
            }
        }
        QString name;
        if (sameTitle <= 1) {
            name = QStringLiteral("%1 (%2)").arg(itemName, title);
        } else {
            name = QStringLiteral("%1 (%2 — ₹%3)")
                       .arg(itemName, title, formatMenuPrice(Value(priceOf(row.price))));
        }
        // Same title and same price still collide. For three rows of Cup at 20, the second takes "
        // #2"; the third finds that taken as well and moves on to " #3".
        if (taken.contains(name)) {
            for (int n = 2;; ++n) {
                const QString candidate = QStringLiteral("%1 #%2").arg(name).arg(n);
                if (!taken.contains(candidate)) {
                    name = candidate;
                    break;
                }
            }
        }
        taken.insert(name);
        names.append(name);
    }
    return names;
}

MenuItemForm MenuItemForm::fromItemData(const Map& data) {
    MenuItemForm form;
    form.name = menuValueText(data.value(MenuItemFields::name));
    const Value variants = data.value(kVariants);
    // A non-empty variants list decides the mode before the price type is looked at; an empty list
    // falls through to the checks below.
    if (variants.isArray() && !variants.toArray().isEmpty()) {
        form.mode = PricingMode::variants;
        for (const auto& entry : variants.toArray()) {
            // Entries that are not maps are dropped, yet the mode is already variants, so a list
            // made only of such entries opens with no rows.
            if (!entry.isMap()) {
                continue;
            }
            form.variants.append(VariantRow{menuValueText(entry[MenuItemVariantFields::label]),
                                            formatMenuPrice(entry[kPrice])});
        }
    } else if (data.value(kPriceType).toString() == menuPriceTypeName(MenuPriceType::halfFull) ||
               (data.contains(kHalfPrice) && data.contains(kFullPrice))) {
        // Reached through the stored price type or, for items without one, because both the half
        // and the full price are present. One of the two alone is not enough.
        form.mode = PricingMode::halfFull;
        form.halfPrice = formatMenuPrice(data.value(kHalfPrice));
        form.fullPrice = formatMenuPrice(data.value(kFullPrice));
    } else {
        // The mode keeps its default, single.
        form.singlePrice = formatMenuPrice(data.value(kPrice));
    }
    return form;
}

void MenuItemForm::selectPricingMode(PricingMode newMode) {
    if (newMode == mode) {
        return;
    }
    // Only the mode changes here; the texts of the form being left stay in their members and show
    // again on return.
    mode = newMode;
    if (mode == PricingMode::variants && variants.isEmpty()) {
        addVariantRow();
    }
}

void MenuItemForm::addVariantRow() {
    variants.append(VariantRow{});
}

void MenuItemForm::removeVariantRow(int index) {
    if (index >= 0 && index < variants.size()) {
        variants.removeAt(index);
    }
}

MenuItemFormErrors MenuItemForm::validate() const {
    MenuItemFormErrors errors;
    if (name.trimmed().isEmpty()) {
        errors.name = QStringLiteral("Enter item name");
    }
    switch (mode) {
    case PricingMode::single:
        errors.singlePrice = menuPriceError(singlePrice, QStringLiteral("price"));
        break;
    case PricingMode::halfFull:
        errors.halfPrice = menuPriceError(halfPrice, QStringLiteral("half price"));
        errors.fullPrice = menuPriceError(fullPrice, QStringLiteral("full price"));
        break;
    case PricingMode::variants:
        // Each row appends to both lists, with an empty text where it is fine, so index i in
        // either list belongs to variants[i]. With no rows both lists stay empty and nothing is
        // reported.
        for (const auto& row : variants) {
            errors.variantTitles.append(
                row.title.trimmed().isEmpty() ? QStringLiteral("Enter title") : QString());
            errors.variantPrices.append(menuPriceError(row.price, QStringLiteral("price")));
        }
        break;
    }
    return errors;
}

// Every mode also writes a plain price: the single price, the full price, or the price of the
// first variant.
Map MenuItemForm::pricingPayload(const QString& itemName) const {
    Map payload;
    switch (mode) {
    case PricingMode::single:
        payload.insert(kPriceType, menuPriceTypeName(MenuPriceType::single));
        payload.insert(kPrice, priceOf(singlePrice));
        break;
    case PricingMode::halfFull: {
        const double full = priceOf(fullPrice);
        payload.insert(kPriceType, menuPriceTypeName(MenuPriceType::halfFull));
        payload.insert(kHalfPrice, priceOf(halfPrice));
        payload.insert(kFullPrice, full);
        payload.insert(kPrice, full);
        break;
    }
    case PricingMode::variants: {
        // Built for all rows at once because a row's name depends on the others. The result has
        // one name per row in the same order, so i indexes both lists.
        const QStringList lineNames = variantLineNames(itemName, variants);
        docstore::Array list;
        for (int i = 0; i < variants.size(); ++i) {
            list.append(Map{{MenuItemVariantFields::label, variants[i].title.trimmed()},
                            {MenuItemVariantFields::price, priceOf(variants[i].price)},
                            {MenuItemVariantFields::name, lineNames[i]}});
        }
        payload.insert(kPriceType, menuPriceTypeName(MenuPriceType::variants));
        payload.insert(kVariants, list);
        // first() must not be called on an empty list, so a form without rows writes 0.
        payload.insert(kPrice, variants.isEmpty() ? 0.0 : priceOf(variants.first().price));
        break;
    }
    }
    return payload;
}

// The name comes from the argument, not from the member, and the same text goes into the variants'
// order-line names, so the two agree.
Map MenuItemForm::fieldsForWrite(const QString& itemName) const {
    Map fields = pricingPayload(itemName);
    fields.insert(MenuItemFields::name, itemName);
    return fields;
}

Map MenuItemForm::fieldsForUpdate(const QString& itemName) const {
    Map fields = fieldsForWrite(itemName);
    // The deletes keep a later load in line with the chosen mode: if half and full price both
    // stayed behind, fromItemData would open a single-price item as half/full.
    if (mode != PricingMode::halfFull) {
        fields.insert(kHalfPrice, FieldValue::deleteField());
        fields.insert(kFullPrice, FieldValue::deleteField());
    }
    // A non-empty list left behind would make fromItemData choose variants whatever the new price
    // type says.
    if (mode != PricingMode::variants) {
        fields.insert(kVariants, FieldValue::deleteField());
    }
    return fields;
}

} // namespace velmora
