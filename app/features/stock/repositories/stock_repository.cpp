/*
 * Turns the restaurant's menu documents into a live list of stock entries and writes stock changes
 * back. Reading runs through a MenuStockWatch: one listener on the categories starts one item
 * listener for each category, buildStockEntries() groups each answer, and the merged list goes out
 * once all categories have one. Writing runs the other way: the mark methods hand their keys to
 * applyStockByKeys(), which splits them into single documents and commits one batch. Both sides
 * share the target key "categoryId|itemId", and several of them can be joined with "~" in one
 * selection key.
 */
#include "app/features/stock/repositories/stock_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/menu_cache_service.h"
#include "app/features/ordering/utils/menu_item_variants.h"
#include "platform/common/app_error.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace velmora {

namespace {

using docstore::Map;
using docstore::Value;

// "Menu" stands in only for a category with no name field at all; a name stored as null goes
// through toString() like other values.
QString categoryNameOf(const Map& category) {
    const Value name = category.value(QStringLiteral("name"));
    return name.isNull() && !category.contains(QStringLiteral("name")) ? QStringLiteral("Menu")
                                                                       : name.toString();
}

qint64 truncatedOr(const Value& value, qint64 fallback) {
    const auto order = menuSortOrderOf(value);
    return order ? *order : fallback;
}

// Only a real timestamp counts; a missing field or a value of another type gives no time.
std::optional<QDateTime> storedTime(const Map& item) {
    const Value time = item.value(QStringLiteral("nextStockTime"));
    if (time.isTimestamp()) {
        return time.toDateTime();
    }
    return std::nullopt;
}

// The live state behind one watchMenuStock subscription.
struct MenuStockWatch : std::enable_shared_from_this<MenuStockWatch> {
    struct Category {
        QString id;
        QString name;
    };

    StockRepository::Listener onData;
    StockRepository::ErrorListener onError;
    // Optional because the watch must exist before the listener does: the callbacks need a weak
    // pointer to it.
    std::optional<docstore::ListenerRegistration> menus;
    QList<Category> categories;
    std::vector<docstore::ListenerRegistration> itemQueries;
    QHash<QString, QList<MenuStockEntry>> entries; // by category id, once it answered
    bool closed = false;

    void onMenus(const docstore::QuerySnapshot& snapshot) {
        QList<Category> next;
        for (const auto& doc : sortedCategoryDocs(snapshot)) {
            next.append({doc.id(), categoryNameOf(doc.data())});
        }
        // Compares ids, names and order, so a snapshot that changed only other category fields
        // does not restart the item listeners.
        const bool same = std::equal(
            next.begin(), next.end(), categories.begin(), categories.end(),
            [](const Category& a, const Category& b) { return a.id == b.id && a.name == b.name; });
        // A first snapshot without categories also equals the empty start value. The second
        // condition lets it through, so that the page receives an empty list and does not wait
        // forever.
        if (same && !itemQueries.empty()) {
            return;
        }
        itemQueries.clear();
        categories = next;
        // A category still listed keeps what it showed until its new query answers; one that is
        // gone leaves.
        QHash<QString, QList<MenuStockEntry>> kept;
        for (const Category& category : categories) {
            if (entries.contains(category.id)) {
                QList<MenuStockEntry> list = entries.value(category.id);
                for (MenuStockEntry& entry : list) {
                    // Each entry carries its category's name, so a rename has to be applied to the
                    // kept entries until the new query answers.
                    entry.categoryName = category.name;
                }
                kept.insert(category.id, list);
            }
        }
        entries = kept;
        if (categories.isEmpty()) {
            emitMerged();
            return;
        }
        // The watch owns these listeners, so capturing a shared pointer in their callbacks could
        // form a cycle that keeps the watch alive.
        std::weak_ptr<MenuStockWatch> weak = weak_from_this();
        for (const Category& category : categories) {
            itemQueries.push_back(FirestorePaths::scopedSubCollection(category.id)
                                      .snapshots(
                                          [weak, category](const docstore::QuerySnapshot& items) {
                                              if (auto self = weak.lock()) {
                                                  self->onItems(category, items);
                                              }
                                          },
                                          [weak, category](const docstore::StoreError&) {
                                              // Not forwarded: what the category showed stays.
                                              if (auto self = weak.lock()) {
                                                  self->onItemsFailed(category);
                                              }
                                          }));
        }
        // Categories that kept their entries may already make the list complete.
        emitMerged();
    }

    void onItems(const Category& category, const docstore::QuerySnapshot& items) {
        entries.insert(category.id, StockRepository::buildStockEntries(category.id, category.name,
                                                                       sortMenuDocs(items.docs())));
        emitMerged();
    }

    void onItemsFailed(const Category& category) {
        // A category that never answered gets an empty list, since a missing one would hold back
        // the whole merged list. With entries already there, nothing changes and nothing is sent.
        if (!entries.contains(category.id)) {
            entries.insert(category.id, {});
            emitMerged();
        }
    }

    // One list once every category has answered.
    void emitMerged() {
        if (closed) {
            return;
        }
        QList<MenuStockEntry> merged;
        // Walks the categories and not the hash, so the list follows the menu order. If two of
        // three categories have answered, the third is not found and nothing is sent yet.
        for (const Category& category : categories) {
            const auto it = entries.constFind(category.id);
            if (it == entries.constEnd()) {
                return;
            }
            merged.append(*it);
        }
        onData(merged);
    }

    void close() {
        // Set before the listeners are dropped, so a callback that still arrives reaches neither
        // onData nor onError.
        closed = true;
        itemQueries.clear();
        menus.reset();
    }
};

} // namespace

// The returned subscription's closure holds the strong reference to the watch, while the listeners
// hold weak ones, so the watch lives as long as that closure. A failure of the category listener
// reaches onError, unlike one of an item listener.
ui::Subscription StockRepository::watchMenuStock(Listener onData, ErrorListener onError) const {
    auto watch = std::make_shared<MenuStockWatch>();
    watch->onData = std::move(onData);
    watch->onError = std::move(onError);
    std::weak_ptr<MenuStockWatch> weak = watch;
    try {
        watch->menus.emplace(FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus))
                                 .snapshots(
                                     [weak](const docstore::QuerySnapshot& snapshot) {
                                         if (auto self = weak.lock()) {
                                             self->onMenus(snapshot);
                                         }
                                     },
                                     [weak](const docstore::StoreError& error) {
                                         auto self = weak.lock();
                                         if (self && !self->closed && self->onError) {
                                             self->onError(errorMessage(error));
                                         }
                                     }));
    } catch (const std::exception& error) {
        // An exception while the listener is being set up is reported through the same callback as
        // a later failure, and possibly before this method returns. The caller then gets an empty
        // subscription.
        if (watch->onError) {
            watch->onError(errorMessage(error));
        }
        return {};
    }
    return ui::Subscription([watch] { watch->close(); });
}

// Works in two passes: the first gives each document the fields that grouping needs, the second
// makes one entry for each grouped item and derives its stock state from the stored documents
// behind it.
QList<MenuStockEntry>
StockRepository::buildStockEntries(const QString& categoryId, const QString& categoryName,
                                   const QList<docstore::DocumentSnapshot>& items) {
    // Keeps the documents as stored, because the second pass reads stock state per document and
    // not from the grouped item.
    QHash<QString, Map> byId;
    MenuItemVariants::Items maps;
    for (const auto& doc : items) {
        const Map data = doc.data();
        byId.insert(doc.id(), data);
        Map item = data;
        item.insert(QStringLiteral("categoryId"), categoryId);
        item.insert(QStringLiteral("itemId"), doc.id());
        item.insert(QStringLiteral("category"), categoryName);
        const Value sortOrder = data.value(QStringLiteral("sortOrder"));
        // The item's own sortOrder has priority for both positions. When it is null, the category
        // position falls back to the stored categorySortOrder, a second source the item position
        // does not have.
        item.insert(QStringLiteral("categorySortOrder"),
                    truncatedOr(sortOrder.isNull() ? data.value(QStringLiteral("categorySortOrder"))
                                                   : sortOrder,
                                MenuItemVariants::kMissingSortOrder));
        item.insert(QStringLiteral("itemSortOrder"),
                    truncatedOr(sortOrder, MenuItemVariants::kMissingSortOrder));
        item.insert(QStringLiteral("inStock"), MenuStockUtils::isInStock(data));
        item.insert(QStringLiteral("stockMode"), MenuStockUtils::stockModeFrom(data));
        maps.append(item);
    }

    QList<MenuStockEntry> entries;
    for (const Map& grouped : MenuItemVariants::normalizeCategoryItems(maps, categoryName)) {
        MenuStockEntry entry;
        entry.categoryId = categoryId;
        entry.categoryName = categoryName;
        entry.displayName = MenuItemVariants::displayName(grouped);
        entry.targetKeys = targetKeysOf(grouped);
        entry.hasVariants = MenuItemVariants::hasVariants(grouped);
        // One target out of stock marks the whole entry as out. With a small size out
        // automatically until 17:00 and a large one until 18:00, the entry is out, its mode is
        // "auto" and its time is 17:00.
        for (const QString& key : entry.targetKeys) {
            const QStringList parts = key.split(QLatin1Char('|'));
            if (parts.size() != 2) {
                continue;
            }
            const auto stored = byId.constFind(parts[1]);
            // A target whose document is not in this category's snapshot has no effect on the
            // entry's state, though its key stays in targetKeys.
            if (stored == byId.constEnd() || MenuStockUtils::isInStock(*stored)) {
                continue;
            }
            entry.inStock = false;
            // "auto" wins over manual: one automatic target is enough, and no later target resets
            // the mode.
            if (MenuStockUtils::stockModeFrom(*stored) == QLatin1String("auto")) {
                entry.stockMode = QStringLiteral("auto");
                const auto time = storedTime(*stored);
                // Keeps the earliest time; an automatic target without a stored time leaves the
                // one found so far.
                if (time && (!entry.nextStockTime || *time < *entry.nextStockTime)) {
                    entry.nextStockTime = time;
                }
            }
        }
        entries.append(entry);
    }
    return entries;
}

// Lists the documents that an entry stands for: those of its variants, or the item itself when
// there are no variants or none gives a usable key.
QStringList StockRepository::targetKeysOf(const docstore::Map& groupedItem) {
    QSet<QString> keys;
    const auto keyOf = [](const Value& category, const Value& item) -> std::optional<QString> {
        if (category.isNull() || item.isNull()) {
            return std::nullopt;
        }
        const QString categoryText = category.toString();
        const QString itemText = item.toString();
        return categoryText + QLatin1Char('|') + itemText;
    };
    if (MenuItemVariants::hasVariants(groupedItem)) {
        for (const Map& variant : MenuItemVariants::variantsOf(groupedItem)) {
            // The group's category is used only when the variant lacks the field. A variant whose
            // categoryId is present but null gives no key and is left out.
            const Value category = variant.contains(QStringLiteral("categoryId"))
                                       ? variant.value(QStringLiteral("categoryId"))
                                       : groupedItem.value(QStringLiteral("categoryId"));
            if (auto key = keyOf(category, variant.value(QStringLiteral("itemId")))) {
                keys.insert(*key);
            }
        }
    }
    if (keys.isEmpty()) {
        if (auto key = keyOf(groupedItem.value(QStringLiteral("categoryId")),
                             groupedItem.value(QStringLiteral("itemId")))) {
            keys.insert(*key);
        }
    }
    // A QSet has no dependable order, so sorting is what makes the same targets give the same list
    // each time.
    QStringList sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Splits joined keys and drops repeats, keeping the order of first appearance: "c1|i1~c1|i2" and
// "c1|i2" give "c1|i1" and "c1|i2". This way a document picked through two keys is written once.
QStringList StockRepository::expandKeys(const QStringList& keys) {
    QStringList targets;
    QSet<QString> seen;
    for (const QString& key : keys) {
        const QStringList parts =
            key.contains(QLatin1Char('~')) ? key.split(QLatin1Char('~')) : QStringList{key};
        for (const QString& part : parts) {
            if (!seen.contains(part)) {
                seen.insert(part);
                targets.append(part);
            }
        }
    }
    return targets;
}

QCoro::Task<void> StockRepository::markOutAuto(QStringList keys, QDateTime nextStockTime) const {
    // With Schedule::keep, applyStockByKeys() writes the time passed here over the stored one.
    auto apply = applyStockByKeys(std::move(keys), false, QStringLiteral("auto"), Schedule::keep,
                                  nextStockTime);
    co_await std::move(apply);
}

QCoro::Task<void> StockRepository::markOutManual(QStringList keys) const {
    auto apply = applyStockByKeys(std::move(keys), false, QStringLiteral("manual"), Schedule::clear,
                                  std::nullopt);
    co_await std::move(apply);
}

QCoro::Task<void> StockRepository::markInStock(QStringList keys) const {
    // Being back in stock also sets the mode to "manual" and removes the time, so nothing of an
    // earlier automatic outage remains.
    auto apply = applyStockByKeys(std::move(keys), true, QStringLiteral("manual"), Schedule::clear,
                                  std::nullopt);
    co_await std::move(apply);
}

QCoro::Task<void> StockRepository::applyStockByKeys(QStringList keys, bool inStock,
                                                    QString stockMode, Schedule schedule,
                                                    std::optional<QDateTime> nextStockTime) const {
    const QStringList targets = expandKeys(keys);
    // Returns before the batch is made, so a call without keys does not bump the menu revision.
    if (targets.isEmpty()) {
        co_return;
    }
    const QString restaurantKey = menuCacheKeyForCurrentRestaurant();
    // The item updates and the revision go into one batch, so they take effect together or not at
    // all.
    docstore::WriteBatch batch = docstore::Firestore::instance().batch();
    for (const QString& target : targets) {
        const QStringList parts = target.split(QLatin1Char('|'));
        // A target that is not exactly two parts cannot name a document; it is skipped and the
        // others are still written.
        if (parts.size() != 2) {
            continue;
        }
        Map fields{{QStringLiteral("inStock"), inStock},
                   {QStringLiteral("stockMode"), stockMode},
                   {QStringLiteral("restaurantId"), restaurantKey}};
        // The field is deleted and not just left out of the update, because an omitted field would
        // keep its old time in the document.
        if (schedule == Schedule::clear || !nextStockTime) {
            fields.insert(QStringLiteral("nextStockTime"), docstore::FieldValue::deleteField());
        } else {
            fields.insert(QStringLiteral("nextStockTime"),
                          docstore::Timestamp::fromDateTime(*nextStockTime));
        }
        batch.update(FirestorePaths::scopedSubCollection(parts[0]).doc(parts[1]), fields);
    }
    // Has to be added before commit(), so that the new revision arrives with the stock changes it
    // announces.
    MenuRevision::addBumpTo(batch);
    // An exception from the commit travels through the awaiting mark method to StockController,
    // which turns it into the message to show.
    co_await batch.commit();
}

} // namespace velmora
