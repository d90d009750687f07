#pragma once

// A menu item as the menu keeps it: one `menus/<categoryId>/items/<itemId>` document.
//
// Readers are lenient: a field of another type counts as missing (a price held as text that
// reads as a number counts as that number). Fields the record does not know are kept as they
// were read and written back by encode.
//
// Values: cheap to copy. Any thread; no store access.

#include "platform/docstore/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The stored field names of a menu item document.
struct MenuItemFields {
    static inline const QString name = QStringLiteral("name");
    static inline const QString sortOrder = QStringLiteral("sortOrder");
    static inline const QString createdAt = QStringLiteral("createdAt");
    static inline const QString inStock = QStringLiteral("inStock");
    static inline const QString priceType = QStringLiteral("priceType");
    static inline const QString price = QStringLiteral("price");
    static inline const QString halfPrice = QStringLiteral("halfPrice");
    static inline const QString fullPrice = QStringLiteral("fullPrice");
    static inline const QString variants = QStringLiteral("variants");
    static inline const QString includes = QStringLiteral("includes");
    static inline const QString stockMode = QStringLiteral("stockMode");
    static inline const QString nextStockTime = QStringLiteral("nextStockTime");
    static inline const QString restaurantId = QStringLiteral("restaurantId");
};

// The stored keys of one entry of an item's `variants`.
struct MenuItemVariantFields {
    static inline const QString label = QStringLiteral("label");
    static inline const QString price = QStringLiteral("price");
    static inline const QString name = QStringLiteral("name");
};

// The pricing form of an item, stored in `priceType` as "single", "half_full" or "variants".
enum class MenuPriceType { single, halfFull, variants };
QString menuPriceTypeName(MenuPriceType type);
std::optional<MenuPriceType> menuPriceTypeFromName(const QString& name);

// How an item went out of stock, stored in `stockMode` as "manual" or "auto".
enum class MenuStockMode { manual, automatic };
QString menuStockModeName(MenuStockMode mode);
// "auto" as text, trimmed and lower-cased, is automatic; anything else is manual.
MenuStockMode menuStockModeOf(const docstore::Value& value);

// A stored `inStock`: only the boolean false is out of stock; missing, null, true or any other
// value is in stock.
bool menuInStockOf(const docstore::Value& value);

// A stored price as a number: any number, or text that reads as one; none otherwise.
std::optional<double> menuPriceOf(const docstore::Value& value);
// A stored `sortOrder` truncated toward zero; none when it is not a (finite) number.
std::optional<qint64> menuSortOrderOf(const docstore::Value& value);

// One portion or variant of an item ("Half", "Full", "Large").
struct MenuItemVariant {
    QString label;
    double price = 0;
    QString name; // the name its order line carries, "Dal (Half)"
    docstore::Map otherFields;

    static MenuItemVariant decode(const docstore::Map& fields);
    docstore::Map encode() const;

    friend bool operator==(const MenuItemVariant&, const MenuItemVariant&) = default;
};

struct MenuItem {
    QString id; // document id (not stored in the document)
    QString name;
    std::optional<qint64> sortOrder;
    std::optional<docstore::Timestamp> createdAt;
    bool inStock = true;                    // false only for a stored boolean false
    std::optional<MenuPriceType> priceType; // as stored; preset items have none
    std::optional<double> price;
    std::optional<double> halfPrice;
    std::optional<double> fullPrice;
    QList<MenuItemVariant> variants; // entries that are not maps are skipped
    QString includes;                // stored only when not empty
    std::optional<MenuStockMode> stockMode;
    std::optional<docstore::Timestamp> nextStockTime;
    QString restaurantId; // stored only when not empty

    docstore::Map otherFields;

    static MenuItem decode(const QString& id, const docstore::Map& data);
    // The stored form: name and inStock always, every other field when it has a value, and the
    // kept fields.
    docstore::Map encode() const;

    // The pricing form read from the fields: variants when there are any; else half/full when
    // `priceType` says so or both half and full prices are present; else single.
    MenuPriceType pricing() const;
    // "manual" when never stored.
    MenuStockMode stockModeOrManual() const { return stockMode.value_or(MenuStockMode::manual); }

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

} // namespace velmora
