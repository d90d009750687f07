#pragma once

#include "platform/docstore/docstore.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One cached menu item: a map with text keys built from a category document and one of its item
// documents. Keys:
//   category           the category's name (never empty)
//   name, price        the item's values exactly as stored (null when missing)
//   halfPrice, fullPrice  only when the item document has the key (even when null)
//   variants           only when the item's `variants` is a list: that list as stored
//   includes           only when present and not null
//   categoryId, itemId the document ids
//   categorySortOrder, itemSortOrder  `sortOrder` truncated; 9999 when missing
//   inStock            false only when the item's `inStock` is the boolean false
//   qty                always 1
// Callers that change an item copy it first (the lists handed out share their maps).
namespace velmora {

using MenuCacheItem = docstore::Map;

struct MenuCacheKeys {
    static inline const QString category = QStringLiteral("category");
    static inline const QString name = QStringLiteral("name");
    static inline const QString price = QStringLiteral("price");
    static inline const QString halfPrice = QStringLiteral("halfPrice");
    static inline const QString fullPrice = QStringLiteral("fullPrice");
    static inline const QString variants = QStringLiteral("variants");
    static inline const QString includes = QStringLiteral("includes");
    static inline const QString categoryId = QStringLiteral("categoryId");
    static inline const QString itemId = QStringLiteral("itemId");
    static inline const QString categorySortOrder = QStringLiteral("categorySortOrder");
    static inline const QString itemSortOrder = QStringLiteral("itemSortOrder");
    static inline const QString inStock = QStringLiteral("inStock");
    static inline const QString qty = QStringLiteral("qty");
};

// Sort value of a category or item that has no `sortOrder`.
inline constexpr qint64 kMenuCacheMissingSortOrder = 9999;

// A stored value as text: a string as it is, null (or missing) as "", a whole number without a
// decimal point, other values in their readable form.
QString menuValueText(const docstore::Value& value);

// Builds the cached item of one item document of a category.
MenuCacheItem menuCacheItemFrom(const QString& categoryName, const QString& categoryId,
                                qint64 categorySortOrder, const QString& itemId,
                                const docstore::Map& item);

// The stored form: a JSON array of objects.
QByteArray encodeMenuCacheItems(const QList<MenuCacheItem>& items);
// Reads the stored form. Missing or empty text, invalid JSON or anything but an array gives an
// empty list; array elements that are not objects are skipped.
QList<MenuCacheItem> decodeMenuCacheItems(const QString& json);
QList<MenuCacheItem> decodeMenuCacheItems(const QByteArray& json);

} // namespace velmora
