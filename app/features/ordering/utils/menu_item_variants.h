#pragma once

#include "app/records/table_order.h"
#include "platform/docstore/value.h"

#include <QList>
#include <QString>

namespace velmora {

// The ordering menu built from the flat list of cached menu items (MenuCacheItem), and the order
// lines built from picked quantities. Stateless; every operation is static and pure.
//
// Ordering item: one entry of the ordering menu, a map.
//   Plain item:  a copy of the cached item with `category` set to the category it is listed
//                under, `hasVariants` false and `qty` 0; every other cached field travels along.
//   With variants (`hasVariants` true): `displayName` and `name` hold the item's name,
//                `variants` its variant entries in order, `price` a representative price, `qty`
//                0 and unused (quantities live on the entries). Built from a stored `variants`
//                list, from an item carrying both `halfPrice` and `fullPrice`, or by pairing
//                "<base> (Half)" with "<base> (Full)" in one category (letter case ignored).
// Variant entry: `label`, `name` (the name its order line carries), `price`, `qty` (from 0),
//                `categoryId`, `itemId` and whatever else a stored variant had.
//
// Order line (the map every later screen reads; what an OrderLine encodes to):
//   name        text, always (a portion's entry name, a plain item's name)
//   price       number, always (unit price as stored)
//   qty         integer >= 1, always
//   category    text, always (the category name)
//   categoryId  text: a portion's entry id, else the item's; a plain item's as cached
//   itemId      text, when known
//   remarks     text, when the ordering item carries a remark
// A plain item's line is the whole ordering item, so it also carries the item's other fields.
class MenuItemVariants {
public:
    using Map = docstore::Map;
    using Items = QList<docstore::Map>;
    using Lines = QList<OrderLine>;

    // Categories in their sort order (first non-null `categorySortOrder` of the group, 9999 when
    // none), items by `itemSortOrder` (9999 when missing), both stable; then each category's
    // items through normalizeCategoryItems, concatenated.
    static Items normalizeMenuList(const Items& items);
    // One category's items (already in order) to ordering items.
    static Items normalizeCategoryItems(const Items& items, const QString& category);

    // Shallow copies of the item's variant entries; empty when `variants` is not a list.
    static Items variantsOf(const Map& item);
    static bool hasVariants(const Map& item);
    // `displayName` as text, else `name` as text, else "".
    static QString displayName(const Map& item);
    // "₹<price>" per variant entry joined by " / " (Half first); else "₹<price>" (0 when none).
    static QString priceLabel(const Map& item);
    static qint64 totalQty(const Map& item);
    static double totalLinePrice(const Map& item);

    // The order lines of one ordering item (none for quantities below 1).
    static Lines expandToCartLines(const Map& item);
    // Takes quantities and remarks back from order lines onto one ordering item (lines matched by
    // exact `name`, the first match winning; the category plays no part).
    static void syncVariantQtyFromCart(Map& item, const Lines& lines);

    // The identity of a line when lines of several rounds are combined: `name` + "_" +
    // `categoryId`, a missing field taking part as "null".
    static QString mergeKey(const OrderLine& line);
    // Lines with equal merge keys become one: the first line is copied and keeps its place and
    // fields; later lines add their whole quantity (missing 0) and their other fields are dropped.
    static Lines mergeByKey(const Lines& lines);

    // A stored quantity as a whole number (missing or not a number: 0; a decimal is cut).
    static qint64 quantityOf(const Map& line);
    static qint64 quantityOf(const OrderLine& line) { return quantityOf(line.fields()); }
    // A stored price as a decimal number (missing or not a number: 0).
    static double priceOf(const Map& line);
    static double priceOf(const OrderLine& line) { return priceOf(line.fields()); }
    // "₹" and the amount rounded to a whole rupee (halves away from zero), without decimals.
    static QString rupees(double amount);

    static constexpr qint64 kMissingSortOrder = 9999;
};

} // namespace velmora
