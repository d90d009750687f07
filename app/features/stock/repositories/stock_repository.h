#pragma once

#include "app/core/models/menu_stock_entry.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// Menu stock: whether an item can be ordered at all (not a quantity). Reads the restaurant's
// menu live as one MenuStockEntry per orderable item (a half/full pair of documents or an item
// with variants is one entry standing for its stored documents) and writes the stock fields of
// the stored item documents in one batch together with a raise of the menu revision.
//
// A target key "<categoryId>|<itemId>" names one stored item document; an entry's selection key
// is its target keys joined by "~". Stateless.
// Threading: GUI thread only.
class StockRepository {
public:
    using Listener = std::function<void(const QList<MenuStockEntry>&)>;
    using ErrorListener = std::function<void(const QString&)>;

    // The menu's entries in category order and, within a category, in menu order, live until the
    // subscription ends: a live query on `menus` and one per category on its `items`. The first
    // list comes once every category has answered (one empty list for a menu without
    // categories); each later category snapshot replaces the per-category queries. An error of
    // the `menus` query is reported; an error of one category's items keeps what it showed.
    [[nodiscard]] ui::Subscription watchMenuStock(Listener onData, ErrorListener onError) const;

    // Each writes every target of the keys (selection or target keys) in one batch with the
    // revision raise; a missing target document fails the whole batch and nothing is written.
    [[nodiscard]] QCoro::Task<void> markOutAuto(QStringList keys, QDateTime nextStockTime) const;
    [[nodiscard]] QCoro::Task<void> markOutManual(QStringList keys) const;
    [[nodiscard]] QCoro::Task<void> markInStock(QStringList keys) const;

    // The entries of one category's item documents (already in menu order).
    static QList<MenuStockEntry> buildStockEntries(const QString& categoryId,
                                                   const QString& categoryName,
                                                   const QList<docstore::DocumentSnapshot>& items);
    // The sorted target keys of one grouped item.
    static QStringList targetKeysOf(const docstore::Map& groupedItem);
    // The distinct target keys behind a list of selection or target keys, in first-seen order.
    static QStringList expandKeys(const QStringList& keys);

private:
    enum class Schedule { keep, clear };
    [[nodiscard]] QCoro::Task<void> applyStockByKeys(QStringList keys, bool inStock,
                                                     QString stockMode, Schedule schedule,
                                                     std::optional<QDateTime> nextStockTime) const;
};

} // namespace velmora
