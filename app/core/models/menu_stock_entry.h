#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The stock view of one menu item (an item, or all variant documents of one item), built by
// the stock screen's repository.
struct MenuStockEntry {
    QString categoryId;
    QString categoryName;
    QString displayName;
    bool inStock = true;    // false when any stored document of the entry is out of stock
    QStringList targetKeys; // one "<categoryId>|<itemId>" per stored item document
    bool hasVariants = false;
    QString stockMode = QStringLiteral("manual"); // "auto" when an out-of-stock one is automatic
    std::optional<QDateTime> nextStockTime;       // earliest among the automatic ones

    // The entry's identity in the stock screen's selection.
    QString key() const { return targetKeys.join(QLatin1Char('~')); }
    bool isAutoOut() const {
        return !inStock && stockMode == QLatin1String("auto") && nextStockTime.has_value();
    }

    friend bool operator==(const MenuStockEntry&, const MenuStockEntry&) = default;
};

} // namespace velmora
