/*
 * Loads the figures behind the inventory reports and records stock-ins. The catalogue comes from
 * the menu, overlaid with the stored stock documents; that stock dates from the last stock-in, so
 * later movements and bills are read to lower it to the stock now. Sales are derived from the
 * bills and merged with the stored movements wherever a report needs both. The report methods
 * gather these reads, many through readForReport, and leave the arithmetic to functions of the
 * inventory namespace. A stock-in runs in a transaction that works out the present stock, adds to
 * it and writes the item together with its movement.
 */
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_item.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/records/record_fields.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/service_registry.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace velmora {

using docstore::Map;
using docstore::Value;
using inventory::CatalogItem;

namespace {

const QString kItems = QStringLiteral("inventory_items");
const QString kMovements = QStringLiteral("inventory_movements");

using Overlay = QHash<QString, Map>;

// An absent field gives a default Value, so callers test the type or null state of the result and
// need no separate lookup.
Value fieldOf(const Map& data, const QString& name) {
    return data.value(name);
}

QString textOf(const Map& data, const QString& name) {
    return record_fields::text(fieldOf(data, name));
}

// An empty displayName counts as absent and gives way to name; the result is empty when both are.
QString displayNameOf(const Map& data) {
    const QString display = textOf(data, QStringLiteral("displayName"));
    return display.isEmpty() ? textOf(data, QStringLiteral("name")) : display;
}

// Reads the stored stock documents into a map by menu item key, the key catalogItem looks up. If
// two documents carry the same key, the one read later replaces the other. A failed read gives an
// empty map in place of an error, so the catalogue can still be shown.
QCoro::Task<Overlay> loadOverlaySafe() {
    Overlay overlay;
    try {
        const docstore::QuerySnapshot snapshot = co_await FirestorePaths::scoped(kItems).get();
        for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
            const Map data = doc.data();
            const Value key = fieldOf(data, QStringLiteral("menuItemKey"));
            overlay.insert(key.isNull() ? doc.id() : record_fields::text(key), data);
        }
    } catch (const std::exception&) {
        // Items then show their defaults (no stock, no minimum, no cost, "pcs").
        overlay.clear();
    }
    co_return overlay;
}

// Joins one menu item with its stored stock, if there is any. The defaults are set first and then
// overwritten, so an item that was never stocked is still a complete row, with zero figures and
// the unit "pcs".
CatalogItem catalogItem(const QString& categoryId, const QString& categoryName,
                        const QString& itemId, const QString& itemName, const Overlay& overlay) {
    CatalogItem item;
    item.menuItemKey = inventory::menuItemKey(categoryId, itemId);
    item.categoryId = categoryId;
    item.categoryName = categoryName;
    item.itemId = itemId;
    item.itemName = itemName;
    item.unit = QStringLiteral("pcs");
    const auto stored = overlay.constFind(item.menuItemKey);
    if (stored != overlay.constEnd()) {
        const std::optional<QString> unit =
            record_fields::optionalText(fieldOf(*stored, QStringLiteral("unit")));
        if (unit) {
            item.unit = *unit;
        }
        item.costPerUnit = inventory::asDouble(fieldOf(*stored, QStringLiteral("costPerUnit")));
        item.currentStock = inventory::asDouble(fieldOf(*stored, QStringLiteral("currentStock")));
        item.minimumStock = inventory::asDouble(fieldOf(*stored, QStringLiteral("minimumStock")));
        const Value updatedAt = fieldOf(*stored, QStringLiteral("updatedAt"));
        // Without a real timestamp stockUpdatedAt stays none, and the item then has no part in
        // setting where the span of later sales begins.
        if (updatedAt.isTimestamp()) {
            item.stockUpdatedAt = updatedAt.toDateTime();
        }
    }
    return item;
}

// Names are compared without regard to case, and the stable sort leaves items of equal name in the
// order the menu gave them.
void sortCatalog(QList<CatalogItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const CatalogItem& a, const CatalogItem& b) {
        return a.itemName.toLower() < b.itemName.toLower();
    });
}

// Builds the catalogue from the cached menu. An empty result, whether from an empty menu or a
// caught error, tells storedCatalog to read the database instead. The overlay is held by reference
// across the awaits, so the caller must keep it alive until the task ends.
QCoro::Task<QList<CatalogItem>> catalogFromMenuCache(const Overlay& overlay) {
    QList<CatalogItem> items;
    try {
        // Registry::find below needs a registered service, so one is put in place when no other
        // part of the program has done so yet.
        if (!ui::Registry::isRegistered<MenuCacheService>()) {
            ui::Registry::put<MenuCacheService>(std::make_unique<MenuCacheService>());
        }
        MenuCacheService& cache = ui::Registry::find<MenuCacheService>();
        QList<MenuCacheItem> cached = co_await cache.loadFromCacheOnly();
        // The local copy is tried first; ensureLoaded is awaited just when that copy holds
        // nothing.
        if (cached.isEmpty()) {
            cached = co_await cache.ensureLoaded();
        }
        QSet<QString> seen;
        for (const MenuCacheItem& entry : cached) {
            const QString categoryId = textOf(entry, MenuCacheKeys::categoryId);
            const QString itemId = textOf(entry, MenuCacheKeys::itemId);
            // Both ids make up the key that ties an item to its stock, so an entry lacking either
            // can't be a stock item.
            if (categoryId.isEmpty() || itemId.isEmpty()) {
                continue;
            }
            QString categoryName = textOf(entry, MenuCacheKeys::category);
            if (categoryName.isEmpty()) {
                categoryName = textOf(entry, QStringLiteral("categoryName"));
            }
            if (categoryName.isEmpty()) {
                categoryName = QStringLiteral("Menu");
            }
            const QString key = inventory::menuItemKey(categoryId, itemId);
            // The first entry with a key wins. A repeated key would pick up the same stored stock
            // again and count it twice in the totals.
            if (seen.contains(key)) {
                continue;
            }
            seen.insert(key);
            items.append(
                catalogItem(categoryId, categoryName, itemId, displayNameOf(entry), overlay));
        }
    } catch (const std::exception&) {
        // The database road follows.
        items.clear();
    }
    sortCatalog(items);
    co_return items;
}

// Builds the catalogue by reading the menus and then the items of each category, one query per
// category. Unlike the cache road it catches nothing, so a failed read reaches the caller. The
// overlay must outlive the task here too.
QCoro::Task<QList<CatalogItem>> catalogFromDatabase(const Overlay& overlay) {
    QList<CatalogItem> items;
    QSet<QString> seen;
    const docstore::QuerySnapshot menus =
        co_await FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus)).get();
    for (const docstore::DocumentSnapshot& category : sortedCategoryDocs(menus)) {
        const QString categoryId = category.id();
        QString categoryName = textOf(category.data(), QStringLiteral("name"));
        if (categoryName.isEmpty()) {
            categoryName = QStringLiteral("Menu");
        }
        const docstore::QuerySnapshot itemDocs =
            co_await FirestorePaths::scopedSubCollection(categoryId).get();
        for (const docstore::DocumentSnapshot& doc : sortMenuDocs(itemDocs.docs())) {
            const Map data = doc.data();
            CatalogItem item =
                catalogItem(categoryId, categoryName, doc.id(), displayNameOf(data), overlay);
            seen.insert(item.menuItemKey);
            items.append(std::move(item));
            // A variant with an item id of its own is an inventory item of its own.
            const Value variants = fieldOf(data, QStringLiteral("variants"));
            if (!variants.isArray()) {
                continue;
            }
            for (const Value& variant : variants.toArray()) {
                if (!variant.isMap()) {
                    continue;
                }
                const Map fields = variant.toMap();
                const QString variantItemId = textOf(fields, QStringLiteral("itemId"));
                if (variantItemId.isEmpty()) {
                    continue;
                }
                QString variantCategoryId = textOf(fields, QStringLiteral("categoryId"));
                // A variant that names no category belongs to the one its parent item is in.
                if (variantCategoryId.isEmpty()) {
                    variantCategoryId = categoryId;
                }
                const QString key = inventory::menuItemKey(variantCategoryId, variantItemId);
                // A variant may carry the id of an item or variant already listed; adding it again
                // would repeat the same stock.
                if (seen.contains(key)) {
                    continue;
                }
                seen.insert(key);
                items.append(catalogItem(variantCategoryId, categoryName, variantItemId,
                                         displayNameOf(fields), overlay));
            }
        }
    }
    sortCatalog(items);
    co_return items;
}

struct StockUser {
    QString name = QStringLiteral("Unknown");
    Value id;
};

// Takes the profile's trimmed name, or the trimmed email when the name is blank. Name and id are
// set together, so a movement recorded as "Unknown", for want of a session, a profile or any text,
// carries no user id.
StockUser currentUser() {
    StockUser user;
    RestaurantSession* session = ui::Registry::tryFind<RestaurantSession>();
    if (!session) {
        return user;
    }
    const std::optional<UserProfile> profile = session->profile.value();
    if (!profile) {
        return user;
    }
    QString name = profile->name.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        name = profile->email.trimmed();
    }
    if (!name.isEmpty()) {
        user.name = name;
        user.id = Value(profile->uid);
    }
    return user;
}

// What one stock-in needs, gathered before the transaction starts. It is passed by value, so each
// attempt works on its own copy and begins from the same input.
struct StockInPlan {
    CatalogItem item;
    double quantity = 0;
    InventoryReportsRepository::StockIn details;
    StockUser user;
    docstore::DocumentReference itemRef;
    docstore::DocumentReference movementRef;
    QString unitArgument;
};

// One attempt of a stock-in inside its transaction.
QCoro::Task<double> stockInAttempt(docstore::Transaction& transaction, StockInPlan plan) {
    const double quantity = plan.quantity;
    const docstore::DocumentSnapshot stored = co_await transaction.get(plan.itemRef);
    const Map data = stored.data();
    // The stored figures win over the caller's copy: another device may have added
    // stock since the caller's catalogue was read.
    double previous = stored.exists()
                          ? inventory::asDouble(fieldOf(data, QStringLiteral("currentStock")))
                          : plan.item.currentStock;
    // Suppose 10 was stored at the last stock-in and 3 have been sold since: `previous` becomes 7,
    // and adding 5 writes 12. Adding to the stored 10 would bring the 3 sold units back, because
    // the new updatedAt moves the start of the span in which sales are looked for.
    if (stored.exists() && fieldOf(data, QStringLiteral("updatedAt")).isTimestamp()) {
        // What was sold and wasted since the last stock-in lowers the stock this one adds to.
        QList<CatalogItem> one{plan.item};
        one[0].currentStock = previous;
        one[0].stockUpdatedAt = fieldOf(data, QStringLiteral("updatedAt")).toDateTime();
        co_await InventoryReportsRepository().lowerBySalesSinceStockIn(one);
        previous = one[0].currentStock;
    }
    const double storedCost =
        stored.exists() ? inventory::asDouble(fieldOf(data, QStringLiteral("costPerUnit")))
                        : plan.item.costPerUnit;
    const double storedMinimum =
        stored.exists() ? inventory::asDouble(fieldOf(data, QStringLiteral("minimumStock")))
                        : plan.item.minimumStock;
    QString storedUnit = plan.item.unit;
    if (stored.exists()) {
        // An empty stored unit doesn't replace the caller's unit. A unit typed for this stock-in
        // wins over both further down.
        if (auto unit = record_fields::optionalText(fieldOf(data, QStringLiteral("unit")));
            unit && !unit->isEmpty()) {
            storedUnit = *unit;
        }
    }
    const double newStock = previous + quantity;
    // A given cost wins, then the purchase price, then the stored cost. With 4 stored and a price
    // of 5 but no cost given, the item's cost becomes 5.
    const double cost =
        plan.details.costPerUnit.value_or(plan.details.purchasePrice.value_or(storedCost));
    // A minimum given with the stock-in is taken as it is, 0 included; otherwise the stored one is
    // kept, with a negative one raised to 0.
    const double minimum =
        plan.details.minimumStock.value_or(storedMinimum > 0 ? storedMinimum : 0.0);
    const QString unit = plan.unitArgument.isEmpty() ? storedUnit : plan.unitArgument;

    // updatedAt does more than record the write: catalogItem reads it as the moment currentStock
    // was true, and later sales are counted from there. The stock and this time must therefore be
    // written together.
    Map itemFields{
        {QStringLiteral("menuItemKey"), Value(plan.item.menuItemKey)},
        {QStringLiteral("itemId"), Value(plan.item.itemId)},
        {QStringLiteral("categoryId"), Value(plan.item.categoryId)},
        {QStringLiteral("itemName"), Value(plan.item.itemName)},
        {QStringLiteral("categoryName"), Value(plan.item.categoryName)},
        {QStringLiteral("currentStock"), Value(newStock)},
        {QStringLiteral("minimumStock"), Value(minimum)},
        {QStringLiteral("unit"), Value(unit)},
        {QStringLiteral("costPerUnit"), Value(cost)},
        {QStringLiteral("updatedAt"), docstore::FieldValue::serverTimestamp()},
    };
    // Set for a new document alone, since the merge would otherwise overwrite the time the item
    // was first stored.
    if (!stored.exists()) {
        itemFields.insert(QStringLiteral("createdAt"), docstore::FieldValue::serverTimestamp());
    }
    const QString reason = plan.details.reason.trimmed();
    // previousStock is the lowered figure, so previousStock plus quantity equals currentStock
    // within the movement. createdAt is the stock date the user gave, which may differ from the
    // time of writing held in the item's updatedAt.
    const Map movement{
        {QStringLiteral("menuItemKey"), Value(plan.item.menuItemKey)},
        {QStringLiteral("itemName"), Value(plan.item.itemName)},
        {QStringLiteral("categoryName"), Value(plan.item.categoryName)},
        {QStringLiteral("movementType"),
         Value(inventory::movementTypeStored(inventory::MovementType::stockIn))},
        {QStringLiteral("quantity"), Value(quantity)},
        {QStringLiteral("previousStock"), Value(previous)},
        {QStringLiteral("currentStock"), Value(newStock)},
        {QStringLiteral("reason"), Value(reason.isEmpty() ? QStringLiteral("Stock In") : reason)},
        {QStringLiteral("supplier"), Value(plan.details.supplier.trimmed())},
        {QStringLiteral("purchasePrice"), Value(plan.details.purchasePrice.value_or(cost))},
        {QStringLiteral("unit"), Value(unit)},
        {QStringLiteral("invoiceNumber"), Value(plan.details.invoiceNumber.trimmed())},
        {QStringLiteral("addedBy"), Value(plan.user.name)},
        {QStringLiteral("addedByUserId"), plan.user.id},
        {QStringLiteral("createdAt"),
         Value(docstore::Timestamp::fromDateTime(plan.details.stockDate))},
    };
    // Both writes belong to one transaction, so the stock can't change without its movement, nor
    // the movement appear without the stock. The merge keeps fields of the item document that are
    // not listed here.
    transaction.set(plan.itemRef, itemFields, docstore::SetOptions::merge());
    transaction.set(plan.movementRef, movement);
    co_return newStock;
}

// The co_return is never reached but makes this function a coroutine. The error is therefore held
// in the task and thrown where the caller awaits it, as a failure inside the transaction would be,
// and not at the call.
QCoro::Task<double> rejectedStockIn() {
    throw AppError(QStringLiteral("Quantity must be greater than 0."));
    co_return 0.0;
}

} // namespace

namespace {

// The catalogue with the stored figures, each item's stock as of its last stock-in.
QCoro::Task<QList<CatalogItem>> storedCatalog() {
    // The overlay is read once, ahead of the menu, because both roads to the catalogue take it.
    const Overlay overlay = co_await loadOverlaySafe();
    QList<CatalogItem> items = co_await catalogFromMenuCache(overlay);
    if (items.isEmpty()) {
        items = co_await catalogFromDatabase(overlay);
    }
    co_return items;
}

// Where the movements that make the stock now end: a year past today, so that a stock-in or
// a bill dated ahead still counts.
QDateTime stockNowEnd() {
    return Clock::instance().now().addYears(1);
}

// The span whose sales, wastage and adjustments lower the stored stock: from the earliest last
// stock-in of the catalogue on; none when no item has a stored stock.
std::optional<ExportDateRange> sinceStockIn(const QList<CatalogItem>& items) {
    std::optional<QDateTime> earliest;
    for (const CatalogItem& item : items) {
        // Items stocked on 1 May and 10 May give a span from 1 May, so one read serves them both.
        // Each item still carries its own stockUpdatedAt into the lowering.
        if (item.stockUpdatedAt && (!earliest || *item.stockUpdatedAt < *earliest)) {
            earliest = item.stockUpdatedAt;
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    return ExportDateRange{*earliest, stockNowEnd()};
}

} // namespace

// The stored figures are as old as the last stock-in; the second step changes the list in place to
// bring them up to now.
QCoro::Task<QList<CatalogItem>> InventoryReportsRepository::loadCatalog() const {
    QList<CatalogItem> items = co_await storedCatalog();
    co_await lowerBySalesSinceStockIn(items);
    co_return items;
}

QCoro::Task<void>
InventoryReportsRepository::lowerBySalesSinceStockIn(QList<CatalogItem>& items) const {
    // With no stocked item there is nothing to lower, and the queries are spared. `items` is a
    // reference used after the awaits, so the caller must keep the list until the task is done.
    const std::optional<ExportDateRange> since = sinceStockIn(items);
    if (!since) {
        co_return;
    }
    const QList<inventory::MovementRecord> movements = co_await loadMovementsInRange(*since);
    // Bills are needed beside the movements because sales are derived from them.
    const QList<Bill> bills = co_await loadBills(*since);
    inventory::lowerStockByLaterMovements(items, movements, bills);
}

// Names are taken once each and sorted by plain text comparison, so capitals come before small
// letters, unlike the catalogue's own order.
QCoro::Task<QStringList> InventoryReportsRepository::loadCategories() const {
    const QList<CatalogItem> items = co_await loadCatalog();
    QStringList names;
    QSet<QString> seen;
    for (const CatalogItem& item : items) {
        if (!seen.contains(item.categoryName)) {
            seen.insert(item.categoryName);
            names.append(item.categoryName);
        }
    }
    std::sort(names.begin(), names.end());
    co_return names;
}

QCoro::Task<double> InventoryReportsRepository::addStockIn(CatalogItem item, double quantity,
                                                           StockIn details) const {
    // Written as a negation so that NaN, for which every comparison is false, is rejected together
    // with zero and negative quantities.
    if (!(quantity > 0)) {
        return rejectedStockIn();
    }
    StockInPlan plan;
    plan.itemRef =
        FirestorePaths::scopedDoc(kItems, inventory::inventoryItemDocId(item.menuItemKey));
    // The new movement's reference is picked before the transaction, so a repeated attempt writes
    // the same document and not a second movement.
    plan.movementRef = FirestorePaths::scoped(kMovements).doc();
    plan.unitArgument = details.unit.trimmed();
    plan.user = currentUser();
    plan.quantity = quantity;
    // The moves come last: the item's key and the unit in the details have been read above and
    // must not be read from these parameters afterwards.
    plan.item = std::move(item);
    plan.details = std::move(details);
    return docstore::Firestore::instance().runTransaction<double>(
        [plan](docstore::Transaction& transaction) { return stockInAttempt(transaction, plan); });
}

namespace {

// Every document of the collection whose createdAt lies in the range, oldest first, read in
// pages of at most `pageSize`. The range is walked in consecutive time windows, each sized from
// the last one's count to hold about one page and paged by cursor inside: a store narrows a
// query by its createdAt bounds but not by its cursor, so paging the whole range by cursor alone
// would make every page look at the rest of the range. Window bounds meet exactly (from
// inclusive, to exclusive), so no document is read twice or missed.
QCoro::Task<QList<docstore::DocumentSnapshot>>
readRangeInPages(QString collection, ExportDateRange range, int pageSize) {
    // The first window is six hours, because nothing is known yet about how densely the range is
    // filled. The other two limits keep a quiet stretch from widening the next window too far at
    // once.
    constexpr qint64 kFirstWindowMs = 6LL * 60 * 60 * 1000;
    constexpr qint64 kLongestWindowMs = 400LL * 24 * 60 * 60 * 1000;
    constexpr qint64 kMostGrowth = 8;
    QList<docstore::DocumentSnapshot> docs;
    QDateTime start = range.from;
    qint64 windowMs = kFirstWindowMs;
    // A range whose end lies before its start never enters the loop and gives an empty list.
    while (start <= range.to) {
        const QDateTime end = start.addMSecs(windowMs);
        // If a window ends exactly at range.to it is not the last: it excludes that instant, and
        // one more window starting there picks it up with the inclusive bound.
        const bool lastWindow = end > range.to;
        const docstore::Query window =
            FirestorePaths::scoped(collection)
                .where(QStringLiteral("createdAt"), docstore::Op::greaterOrEqual,
                       Value(docstore::Timestamp::fromDateTime(start)))
                .where(QStringLiteral("createdAt"),
                       lastWindow ? docstore::Op::lessOrEqual : docstore::Op::less,
                       Value(docstore::Timestamp::fromDateTime(lastWindow ? range.to : end)))
                .orderBy(QStringLiteral("createdAt"));
        qint64 count = 0;
        std::optional<docstore::DocumentSnapshot> last;
        while (true) {
            docstore::Query page = window.limit(pageSize);
            // The cursor is the document itself and not just its time, so documents sharing a
            // createdAt aren't skipped when a page ends between them.
            if (last) {
                page = page.startAfterDocument(*last);
            }
            const docstore::QuerySnapshot snapshot = co_await page.get();
            docs.append(snapshot.docs());
            count += snapshot.docs().size();
            // A short page shows the window is exhausted. A window holding an exact multiple of
            // the page size costs one more read, which comes back empty and stops here before
            // last() is called.
            if (snapshot.docs().size() < pageSize) {
                break;
            }
            last = snapshot.docs().last();
        }
        if (lastWindow) {
            break;
        }
        start = end;
        // With pages of 100, a six-hour window that held 400 documents is followed by one of 6 ×
        // 100 / 400 = 1.5 hours. One that held 10 would aim at 60 hours but is held to 48, eight
        // times its length. An empty window also grows eightfold, which avoids dividing by zero.
        const qint64 aimed = count == 0
                                 ? windowMs * kMostGrowth
                                 : std::min(windowMs * kMostGrowth, windowMs * pageSize / count);
        // The lower bound of 1 matters: integer division can give 0 for a very dense window, and a
        // window of no length would never move `start` on.
        windowMs = std::clamp<qint64>(aimed, 1, kLongestWindowMs);
    }
    co_return docs;
}

// Keeps the records of the given types in the order they came in.
QList<inventory::MovementRecord> ofTypes(const QList<inventory::MovementRecord>& records,
                                         std::initializer_list<inventory::MovementType> types) {
    QList<inventory::MovementRecord> kept;
    for (const inventory::MovementRecord& record : records) {
        if (std::find(types.begin(), types.end(), record.movementType) != types.end()) {
            kept.append(record);
        }
    }
    return kept;
}

} // namespace

// The bills come back oldest first; the page size affects how they are fetched, not which are
// returned.
QCoro::Task<QList<Bill>> InventoryReportsRepository::loadBills(ExportDateRange range) const {
    const QList<docstore::DocumentSnapshot> docs =
        co_await readRangeInPages(QStringLiteral("transactions"), range, kBillPageSize);
    QList<Bill> bills;
    bills.reserve(docs.size());
    for (const docstore::DocumentSnapshot& doc : docs) {
        bills.append(Bill::decode(doc.id(), doc.data()));
    }
    co_return bills;
}

QCoro::Task<QList<inventory::MovementRecord>>
InventoryReportsRepository::loadMovementsInRange(ExportDateRange range) const {
    const QList<docstore::DocumentSnapshot> docs =
        co_await readRangeInPages(kMovements, range, kMovementPageSize);
    QList<inventory::MovementRecord> records;
    records.reserve(docs.size());
    for (const docstore::DocumentSnapshot& doc : docs) {
        records.append(inventory::MovementRecord::fromDoc(doc.id(), doc.data()));
    }
    co_return records;
}

namespace {

// Where a record stands in the movement list. The id settles equal times, so the order has no ties
// between records of different ids and a cursor can name an exact position.
struct MovementPlace {
    qint64 ms = 0;
    QString id;
};

MovementPlace placeOf(const inventory::MovementRecord& record) {
    // A record without a time is placed at the epoch and so sorts after those with later times.
    return MovementPlace{record.createdAt ? record.createdAt->toMSecsSinceEpoch() : 0, record.id};
}

// Newest first; equal times by id, descending (the stored query's order).
bool newerThan(const MovementPlace& a, const MovementPlace& b) {
    // At equal times the id "b" comes before "a". No place is newer than itself, which sorting
    // requires and which keeps the record at the cursor from appearing again on the next page.
    return a.ms != b.ms ? a.ms > b.ms : a.id > b.id;
}

// Reads "<milliseconds>|<id>" as loadStockMovements writes it. A malformed cursor gives none,
// which has the same effect as asking for the first page.
std::optional<MovementPlace> parseCursor(const std::optional<QString>& cursor) {
    if (!cursor) {
        return std::nullopt;
    }
    const qsizetype bar = cursor->indexOf(u'|');
    bool ok = false;
    const qint64 ms = cursor->left(bar).toLongLong(&ok);
    // A text without a bar may still convert to a number, since left(-1) returns the whole text,
    // so the bar needs its own check. Splitting at the first bar leaves an id that contains bars
    // intact.
    if (bar < 0 || !ok) {
        return std::nullopt;
    }
    return MovementPlace{ms, cursor->mid(bar + 1)};
}

} // namespace

// Merges one page of stored movements with the sales derived from bills, newest first, and cuts
// the result to a page. Category and type are applied at the very end, so a page can hold few
// records or none while hasMore is true; the caller goes on with the cursor. Sales handed in must
// come from the first page of the same range.
QCoro::Task<inventory::PaginatedMovements> InventoryReportsRepository::loadStockMovements(
    QString category, std::optional<inventory::MovementType> type, ExportDateRange range,
    std::optional<QString> cursor,
    std::shared_ptr<const QList<inventory::MovementRecord>> sales) const {
    const std::optional<MovementPlace> after = parseCursor(cursor);
    docstore::Query query =
        FirestorePaths::scoped(kMovements)
            .where(QStringLiteral("createdAt"), docstore::Op::greaterOrEqual,
                   Value(docstore::Timestamp::fromDateTime(range.from)))
            .where(QStringLiteral("createdAt"), docstore::Op::lessOrEqual,
                   Value(docstore::Timestamp::fromDateTime(range.to)))
            .orderBy(QStringLiteral("createdAt"), docstore::Direction::descending)
            .orderBy(docstore::FieldPath::documentId(), docstore::Direction::descending);
    if (after) {
        // The cursor may name a derived sale, for which no stored document exists, so the query
        // starts after plain values. They match the two orderBy fields in number and order.
        query = query.startAfter(
            {Value(docstore::Timestamp::fromMSecsSinceEpoch(after->ms)), Value(after->id)});
    }
    const docstore::QuerySnapshot snapshot = co_await query.limit(kMovementPageSize).get();
    QList<inventory::MovementRecord> merged;
    for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
        merged.append(inventory::MovementRecord::fromDoc(doc.id(), doc.data()));
    }
    // A full page means older stored movements may remain unread; a shorter one means the stored
    // side has ended.
    const bool storedFull = snapshot.docs().size() == kMovementPageSize;
    // Taken while `merged` holds stored movements alone; once the sales are appended its last
    // record could be a sale.
    const std::optional<MovementPlace> lastStored =
        merged.isEmpty() ? std::nullopt : std::optional(placeOf(merged.last()));
    const bool withSales = !type || *type == inventory::MovementType::sale;
    // Deriving sales takes the whole catalogue and the bills of the whole range, so it is done
    // once and the list travels with the pages.
    if (withSales && !sales) {
        const QList<CatalogItem> catalog = co_await loadCatalog();
        const QList<Bill> bills = co_await loadBills(range);
        auto derived = std::make_shared<QList<inventory::MovementRecord>>(
            inventory::derivedSales(catalog, bills));
        // The search for the cursor's position below works on a sorted list, and it must be sorted
        // by the same order as the cursor.
        std::sort(derived->begin(), derived->end(),
                  [](const inventory::MovementRecord& a, const inventory::MovementRecord& b) {
                      return newerThan(placeOf(a), placeOf(b));
                  });
        sales = std::move(derived);
    }
    if (withSales) {
        // The sales older than the cursor; a page needs no more than one beyond its size to know
        // whether more follow.
        const auto first = after
                               ? std::partition_point(sales->cbegin(), sales->cend(),
                                                      [&](const inventory::MovementRecord& sale) {
                                                          // True for sales at or before the cursor's place in
                                                          // the list, so `first` is the first sale strictly
                                                          // older than the cursor.
                                                          return !newerThan(*after, placeOf(sale));
                                                      })
                               : sales->cbegin();
        const auto last = first + std::min<qsizetype>(sales->cend() - first, kMovementPageSize + 1);
        for (auto it = first; it != last; ++it) {
            merged.append(*it);
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const inventory::MovementRecord& a, const inventory::MovementRecord& b) {
                         return newerThan(placeOf(a), placeOf(b));
                     });
    // Counted before either cut below, so that records dropped from this page still make hasMore
    // true.
    const qsizetype candidates = merged.size();
    if (storedFull) {
        // Stored movements older than the last one read are not read yet: nothing older than it
        // may be shown on this page.
        while (!merged.isEmpty() && newerThan(*lastStored, placeOf(merged.last()))) {
            merged.removeLast();
        }
    }
    if (merged.size() > kMovementPageSize) {
        merged.resize(kMovementPageSize);
    }
    inventory::PaginatedMovements page;
    page.sales = withSales ? sales : nullptr;
    page.hasMore = storedFull || candidates > merged.size();
    if (!merged.isEmpty()) {
        // The place comes from the unfiltered page. Taking it from the filtered records would make
        // the next page go over the rejected ones again, or leave no cursor when none passed.
        const MovementPlace last = placeOf(merged.last());
        page.cursor = QStringLiteral("%1|%2").arg(last.ms).arg(last.id);
    }
    for (const inventory::MovementRecord& record : merged) {
        if ((category.isEmpty() || record.categoryName == category) &&
            (!type || record.movementType == *type)) {
            page.records.append(record);
        }
    }
    co_return page;
}

namespace {

// Both ends are included, as in readRangeInPages, so cutting a part out of a larger read keeps the
// same documents a read of that part would fetch.
bool within(const docstore::Timestamp& at, const ExportDateRange& range) {
    return at >= docstore::Timestamp::fromDateTime(range.from) &&
           at <= docstore::Timestamp::fromDateTime(range.to);
}

// Bills and stored movements of a span, each with the time it was stored at.
struct SpanReads {
    QList<Bill> bills;
    QList<inventory::MovementRecord> movements;
    // Runs parallel to `movements`: entry i is the stored time of movement i, so the two lists
    // must grow together.
    QList<docstore::Timestamp> movementTimes;

    SpanReads part(const ExportDateRange& range) const {
        return keptWhere([&](const docstore::Timestamp& at) { return within(at, range); });
    }
    // What was stored after `end`.
    SpanReads after(const QDateTime& end) const {
        const docstore::Timestamp last = docstore::Timestamp::fromDateTime(end);
        // Strictly later, so a record stored exactly at the end of a range belongs to part(range)
        // and is not counted again here.
        return keptWhere([&](const docstore::Timestamp& at) { return at > last; });
    }

private:
    // Copies what passes the time test and keeps its order. A bill without createdAt can't be
    // placed in time and is left out.
    template <typename Keep> SpanReads keptWhere(const Keep& keep) const {
        SpanReads kept;
        for (const Bill& bill : bills) {
            if (bill.createdAt && keep(*bill.createdAt)) {
                kept.bills.append(bill);
            }
        }
        for (qsizetype i = 0; i < movements.size(); ++i) {
            if (keep(movementTimes[i])) {
                kept.movements.append(movements[i]);
                kept.movementTimes.append(movementTimes[i]);
            }
        }
        return kept;
    }
};

// Reads the bills and then the movements of one span. Unlike loadMovementsInRange it also keeps
// each movement's stored Timestamp, which the later cutting by time compares.
QCoro::Task<SpanReads> readSpan(ExportDateRange span) {
    SpanReads reads;
    const QList<docstore::DocumentSnapshot> bills = co_await readRangeInPages(
        QStringLiteral("transactions"), span, InventoryReportsRepository::kBillPageSize);
    reads.bills.reserve(bills.size());
    for (const docstore::DocumentSnapshot& doc : bills) {
        reads.bills.append(Bill::decode(doc.id(), doc.data()));
    }
    const QList<docstore::DocumentSnapshot> movements =
        co_await readRangeInPages(kMovements, span, InventoryReportsRepository::kMovementPageSize);
    for (const docstore::DocumentSnapshot& doc : movements) {
        const Map data = doc.data();
        reads.movements.append(inventory::MovementRecord::fromDoc(doc.id(), data));
        reads.movementTimes.append(data.value(QStringLiteral("createdAt")).toTimestamp());
    }
    co_return reads;
}

// What a report over a range stands on: the catalogue with its stock now, the bills and stored
// movements of the range and, when asked for, those after it up to the stock now. The stock now
// needs what happened after the earliest stock-in; when that span and the report's meet, both
// come from one read of the two together.
struct ReportReads {
    QList<CatalogItem> catalog;
    SpanReads range;
    // Stays empty unless Later::yes was asked for.
    SpanReads later;
};

enum class Later { no, yes };

// Suppose the earliest stock-in is 5 May, the report covers 1 to 10 June and today is 20 June.
// With Later::yes the report needs 1 June to a year from today, which overlaps the span from 5
// May, so one read from 5 May on serves both. From it come the part that lowers the stock, the
// part for 1 to 10 June and what followed.
QCoro::Task<ReportReads> readForReport(ExportDateRange range, Later withLater = Later::no) {
    ReportReads reads;
    reads.catalog = co_await storedCatalog();
    const std::optional<ExportDateRange> since = sinceStockIn(reads.catalog);
    ExportDateRange needed = range;
    if (withLater == Later::yes) {
        // The maximum keeps the whole range when the report itself ends more than a year ahead.
        needed.to = std::max(range.to, since ? since->to : stockNowEnd());
    }
    // With Later::no the span needed is the range itself, so what is passed in can be kept whole.
    // With Later::yes it reaches past the range and is split at range.to.
    const auto keep = [&](const SpanReads& all) {
        if (withLater == Later::yes) {
            reads.later = all.after(range.to);
            reads.range = all.part(range);
        } else {
            reads.range = all;
        }
    };
    // Without a stored stock there is nothing to lower, so the report's own span is the one read.
    if (!since) {
        const SpanReads all = co_await readSpan(needed);
        keep(all);
        co_return reads;
    }
    SpanReads lowering;
    // The two spans share at least one instant. When they don't, as with a January report and a
    // first stock-in in May, two separate reads avoid fetching the months between.
    if (since->from <= needed.to && needed.from <= since->to) {
        const ExportDateRange both{std::min(since->from, needed.from),
                                   std::max(since->to, needed.to)};
        const SpanReads all = co_await readSpan(both);
        lowering = all.part(*since);
        keep(all.part(needed));
    } else {
        lowering = co_await readSpan(*since);
        const SpanReads all = co_await readSpan(needed);
        keep(all);
    }
    // Lowers the catalogue alone; the parts kept for the report are untouched. It has to happen
    // before the return, as the report builders take the stock now from this catalogue.
    inventory::lowerStockByLaterMovements(reads.catalog, lowering.movements, lowering.bills);
    co_return reads;
}

} // namespace

QCoro::Task<QList<inventory::CurrentStockRow>>
InventoryReportsRepository::loadCurrentStock(ExportDateRange range,
                                             inventory::ReportFilter filter) const {
    // The opening figure is worked back from the stock now, over the range and what followed it.
    const ReportReads reads = co_await readForReport(range, Later::yes);
    QList<inventory::MovementRecord> movements = reads.range.movements;
    // Sales are derived from bills and appended to the stored movements, for the range and for the
    // time after it alike. Leaving them out of either would shift the opening figure by the
    // quantity sold.
    movements.append(inventory::derivedSales(reads.catalog, reads.range.bills));
    QList<inventory::MovementRecord> later = reads.later.movements;
    later.append(inventory::derivedSales(reads.catalog, reads.later.bills));
    co_return inventory::currentStockRows(reads.catalog, movements, filter, later);
}

QCoro::Task<QList<inventory::MovementRecord>>
InventoryReportsRepository::loadStockInReport(ExportDateRange range, inventory::ReportFilter filter,
                                              QString supplier) const {
    // Neither the stock now nor any bill is needed here, so the movements are read directly and
    // readForReport is passed over. Returned items are listed beside the stock-ins.
    const QList<inventory::MovementRecord> movements = co_await loadMovementsInRange(range);
    co_return inventory::stockInRows(
        ofTypes(movements, {inventory::MovementType::stockIn, inventory::MovementType::returnItem}),
        filter, supplier);
}

QCoro::Task<QList<inventory::MovementRecord>>
InventoryReportsRepository::loadWastageReport(ExportDateRange range,
                                              inventory::ReportFilter filter) const {
    // Movements after the range play no part here, so the default Later::no keeps the read
    // smaller.
    const ReportReads reads = co_await readForReport(range);
    co_return inventory::wastageRows(
        reads.catalog, ofTypes(reads.range.movements, {inventory::MovementType::wastage}), filter);
}

QCoro::Task<QList<inventory::LowStockRow>>
InventoryReportsRepository::loadLowStockReport(inventory::ReportFilter filter) const {
    // Takes no date range: low stock is judged on the stock now, after later sales and wastage
    // have been taken off.
    const QList<CatalogItem> catalog = co_await loadCatalog();
    co_return inventory::lowStockRows(catalog, filter);
}

QCoro::Task<QList<inventory::ValuationRow>>
InventoryReportsRepository::loadValuationReport(inventory::ReportFilter filter) const {
    // Uses the lowered stock as well, so goods sold since the last stock-in are not valued.
    const QList<CatalogItem> catalog = co_await loadCatalog();
    co_return inventory::valuationRows(catalog, filter);
}

QCoro::Task<QList<inventory::ItemConsumptionRow>>
InventoryReportsRepository::loadItemConsumption(ExportDateRange range,
                                                inventory::ConsumptionSortOption sort,
                                                inventory::ReportFilter filter) const {
    const ReportReads reads = co_await readForReport(range);
    // The bills go in as they are, not as derived sale movements, together with the catalogue.
    co_return inventory::consumptionRows(reads.catalog, reads.range.bills, sort, filter);
}

QCoro::Task<inventory::DashboardData>
InventoryReportsRepository::loadDashboard(ExportDateRange range) const {
    const ReportReads reads = co_await readForReport(range);
    QList<inventory::MovementRecord> movements = reads.range.movements;
    // The bills are used twice: as derived sales among the movements and, in the next call, in
    // their own form.
    movements.append(inventory::derivedSales(reads.catalog, reads.range.bills));
    co_return inventory::dashboard(range, reads.catalog, movements, reads.range.bills);
}

} // namespace velmora
