/*
 * Turns the catalogue, stored stock movements and bills into the rows and totals of the stock
 * reports. Movements find their item by menuItemKey, bill lines by lowercased name. The stock
 * reports take currentStock as it stands, so a catalogue meant to show the stock now has to pass
 * through lowerStockByLaterMovements first; that function alone changes its input. periodTotals
 * supplies the sums for currentStockRows, and consumptionRows supplies the top items of dashboard.
 * No state is kept between calls.
 */
#include "app/features/inventory_reports/models/inventory_computations.h"

#include "app/records/record_fields.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmora::inventory {

namespace {

// Category of sales and consumption rows whose name matches no catalogue item. It is an ordinary
// string to passesCategory, so a filter of this dash selects just those rows.
const QString kNoCategory = QStringLiteral("\u2014");

bool passesCategory(const QString& category, const QString& filter) {
    return filter.isEmpty() || category == filter;
}

// Trims the search but not the text: " GAM " becomes "gam" and is found in "Gamma". A search of
// nothing but spaces counts as empty and lets the text pass.
bool containsSearch(const QString& text, const QString& search) {
    const QString needle = search.trimmed().toLower();
    return needle.isEmpty() || text.toLower().contains(needle);
}

// The index points into the list itself, so the list must outlive it and must not change while it
// is in use. insert() overwrites, which is why the last of several items with one name wins.
QHash<QString, const CatalogItem*> byLowerName(const QList<CatalogItem>& catalog) {
    QHash<QString, const CatalogItem*> index;
    for (const CatalogItem& item : catalog) {
        index.insert(item.itemName.toLower(), &item);
    }
    return index;
}

// Linear search that stops at the first item with the key. An unknown key costs 0, so a wastage
// record of an item no longer in the catalogue adds no cost through this fallback.
double costForKey(const QList<CatalogItem>& catalog, const QString& key) {
    for (const CatalogItem& item : catalog) {
        if (item.menuItemKey == key) {
            return item.costPerUnit;
        }
    }
    return 0;
}

// Tries billedBy before userName and falls back to "Billing" when neither holds a text.
QString billAddedBy(const Bill& bill) {
    for (const char* field : {"billedBy", "userName"}) {
        const std::optional<QString> text =
            record_fields::optionalText(bill.otherFields.value(QString::fromLatin1(field)));
        if (text) {
            return *text;
        }
    }
    return QStringLiteral("Billing");
}

} // namespace

QList<MovementRecord> derivedSales(const QList<CatalogItem>& catalog, const QList<Bill>& bills) {
    const QHash<QString, const CatalogItem*> index = byLowerName(catalog);
    QList<MovementRecord> sales;
    const QString reason = QStringLiteral("Sale from transaction");
    const QString idPart = QStringLiteral("_sale_");
    for (const Bill& bill : bills) {
        const QString addedBy = billAddedBy(bill);
        // A bill without a creation time still yields its sales, with createdAt left empty.
        std::optional<QDateTime> date;
        if (bill.createdAt) {
            date = bill.createdAt->toDateTime();
        }
        // The index counts skipped lines too, because it becomes part of the sale's id. If the
        // third of five lines has quantity 0, the fifth still gets "_sale_4" after the bill's id,
        // so ids stay unique within the bill.
        for (qsizetype i = 0; i < bill.items.size(); ++i) {
            const BillLine& line = bill.items[i];
            const QString name = line.name.trimmed();
            if (name.isEmpty() || line.qty <= 0) {
                continue;
            }
            const CatalogItem* match = index.value(name.toLower(), nullptr);
            MovementRecord sale;
            sale.id = bill.id + idPart + QString::number(i);
            // An unmatched line keeps its sale but has an empty key, so periodTotals passes over
            // it while dashboard still counts its quantity as stock out.
            sale.menuItemKey = match ? match->menuItemKey : QString();
            sale.itemName = name;
            sale.categoryName = match ? match->categoryName : kNoCategory;
            sale.movementType = MovementType::sale;
            sale.quantity = static_cast<double>(line.qty);
            sale.reason = reason;
            sale.addedBy = addedBy;
            sale.createdAt = date;
            sales.append(std::move(sale));
        }
    }
    return sales;
}

// Works on the catalogue in place and must run once per freshly read catalogue: a second run would
// take the same movements off again. The result is not held at zero; a stock of 2 with a later
// sale of 5 becomes -3, which stockStatusFor reports as out of stock.
void lowerStockByLaterMovements(QList<CatalogItem>& catalog, const QList<MovementRecord>& movements,
                                const QList<Bill>& bills) {
    QHash<QString, qsizetype> byKey;
    // Bill lines find their item by trimmed, case-folded name; the last item of a name wins,
    // as in derivedSales.
    QHash<QString, qsizetype> byName;
    // Runs parallel to the catalogue by position. The 0 of an item without stockUpdatedAt is only
    // a filler, not a time to compare with: byKey leaves such items out, and the bill loop tests
    // stockUpdatedAt itself.
    QList<qint64> since(catalog.size(), 0);
    for (qsizetype i = 0; i < catalog.size(); ++i) {
        byName.insert(catalog[i].itemName.toLower(), i);
        if (catalog[i].stockUpdatedAt) {
            byKey.insert(catalog[i].menuItemKey, i);
            since[i] = catalog[i].stockUpdatedAt->toMSecsSinceEpoch();
        }
    }
    for (const MovementRecord& record : movements) {
        const auto it = byKey.constFind(record.menuItemKey);
        // A movement at the very millisecond of stockUpdatedAt counts as already contained in the
        // stored stock. With stock written at 12:00:00.000, a wastage at that time is skipped and
        // one at 12:00:00.001 is taken off. The end check must come first, as it guards the
        // dereference of the iterator.
        if (it == byKey.constEnd() || !record.createdAt ||
            record.createdAt->toMSecsSinceEpoch() <= since[*it]) {
            continue;
        }
        CatalogItem& item = catalog[*it];
        switch (record.movementType) {
        // The type gives the direction here, so the sign of the stored quantity is dropped:
        // wastage of 1 and of -1 both lower the stock by 1. An adjustment has no direction of its
        // own and keeps its sign.
        case MovementType::sale:
        case MovementType::wastage:
            item.currentStock -= std::abs(record.quantity);
            break;
        case MovementType::adjustment:
            item.currentStock += record.quantity;
            break;
        case MovementType::returnItem:
            item.currentStock += std::abs(record.quantity);
            break;
        case MovementType::stockIn:
            // Already counted in the stored stock by the stock-in that wrote it.
            break;
        }
    }
    // The sales of the bills, as derivedSales makes them, without building their records.
    for (const Bill& bill : bills) {
        // Without a time the bill cannot be placed before or after the last stock-in, so it leaves
        // the stock alone.
        if (!bill.createdAt) {
            continue;
        }
        const qint64 at = bill.createdAt->toMSecsSinceEpoch();
        for (const BillLine& line : bill.items) {
            if (line.qty <= 0) {
                continue;
            }
            const QString name = line.name.trimmed();
            if (name.isEmpty()) {
                continue;
            }
            const auto match = byName.constFind(name.toLower());
            if (match == byName.constEnd() || !catalog[*match].stockUpdatedAt ||
                at <= since[*match]) {
                continue;
            }
            catalog[*match].currentStock -= static_cast<double>(line.qty);
        }
    }
}

// Stock-ins, returns, sales and wastage are summed as absolute amounts, adjustments with their
// sign. currentStockRows relies on this when it adds or subtracts each sum. Returns share the
// stockIn figure.
QHash<QString, PeriodTotals> periodTotals(const QList<MovementRecord>& movements) {
    QHash<QString, PeriodTotals> totals;
    for (const MovementRecord& record : movements) {
        if (record.menuItemKey.isEmpty()) {
            continue;
        }
        // The first record of a key creates its entry with zeros, so keys without movements are
        // absent from the result.
        PeriodTotals& t = totals[record.menuItemKey];
        const double amount = std::abs(record.quantity);
        switch (record.movementType) {
        case MovementType::stockIn:
        case MovementType::returnItem:
            t.stockIn += amount;
            break;
        case MovementType::sale:
            t.used += amount;
            break;
        case MovementType::wastage:
            t.wastage += amount;
            break;
        case MovementType::adjustment:
            t.adjustment += record.quantity;
            break;
        }
    }
    return totals;
}

// The later movements enter the opening figure but not the columns. With stock 5, 10 received and
// 8 sold in the range and 2 sold after it, the opening is 5 - 10 + (8 + 2) = 5; the columns then
// lead to 5 + 10 - 8 = 7 at the range's end, and the later sale brings that to 5.
QList<CurrentStockRow> currentStockRows(const QList<CatalogItem>& catalog,
                                        const QList<MovementRecord>& movements,
                                        const ReportFilter& filter,
                                        const QList<MovementRecord>& later) {
    const QHash<QString, PeriodTotals> totals = periodTotals(movements);
    const QHash<QString, PeriodTotals> laterTotals = periodTotals(later);
    QList<CurrentStockRow> rows;
    for (const CatalogItem& item : catalog) {
        // value() gives zeros for an item without movements, so its row still appears, with an
        // opening equal to its current stock unless that is negative.
        const PeriodTotals t = totals.value(item.menuItemKey);
        const PeriodTotals a = laterTotals.value(item.menuItemKey);
        CurrentStockRow row;
        row.itemName = item.itemName;
        row.categoryName = item.categoryName;
        // Undoes each movement: what came in is subtracted, what went out is added back, and the
        // signed adjustment is subtracted. A stock of 2 after 10 received would give -8, so the
        // result is held at 0.
        row.opening =
            std::max(0.0, item.currentStock - (t.stockIn + a.stockIn) + (t.used + a.used) +
                              (t.wastage + a.wastage) - (t.adjustment + a.adjustment));
        row.stockIn = t.stockIn;
        row.used = t.used;
        row.wastage = t.wastage;
        row.adjustment = t.adjustment;
        row.current = item.currentStock;
        row.minimum = item.minimumStock;
        row.status = stockStatusFor(item.currentStock, item.minimumStock);
        if ((filter.status && row.status != *filter.status) ||
            !passesCategory(row.categoryName, filter.category) ||
            !containsSearch(row.itemName, filter.search)) {
            continue;
        }
        rows.append(row);
    }
    return rows;
}

// Lists items that are low or out of stock. A filter status of inStock therefore gives an empty
// list, since such items are dropped before the filter is looked at.
QList<LowStockRow> lowStockRows(const QList<CatalogItem>& catalog, const ReportFilter& filter) {
    QList<LowStockRow> rows;
    for (const CatalogItem& item : catalog) {
        const StockStatus status = stockStatusFor(item.currentStock, item.minimumStock);
        if (status == StockStatus::inStock) {
            continue;
        }
        const double gap = item.minimumStock - item.currentStock;
        // The reorder amount fills the stock up to the minimum: 4 in stock with a minimum of 10
        // gives 6, and -2 gives 12. Without a minimum it stays 0, even when negative stock makes
        // the gap positive; at exactly the minimum the item is listed with 0.
        LowStockRow row{item.itemName,
                        item.categoryName,
                        item.currentStock,
                        item.minimumStock,
                        item.unit,
                        item.minimumStock > 0 && gap > 0 ? gap : 0.0,
                        status};
        if ((filter.status && status != *filter.status) ||
            !passesCategory(row.categoryName, filter.category) ||
            !containsSearch(row.itemName, filter.search)) {
            continue;
        }
        rows.append(row);
    }
    // Emptiest items come first; the stable sort leaves equal stocks in catalogue order.
    std::stable_sort(rows.begin(), rows.end(), [](const LowStockRow& a, const LowStockRow& b) {
        return a.currentStock < b.currentStock;
    });
    return rows;
}

QList<ValuationRow> valuationRows(const QList<CatalogItem>& catalog, const ReportFilter& filter) {
    QHash<QString, QString> categoryOfName;
    for (const CatalogItem& item : catalog) {
        categoryOfName.insert(item.itemName, item.categoryName);
    }
    QList<ValuationRow> rows;
    for (const CatalogItem& item : catalog) {
        if (!passesCategory(categoryOfName.value(item.itemName), filter.category) ||
            !containsSearch(item.itemName, filter.search)) {
            continue;
        }
        rows.append(ValuationRow{item.itemName, item.currentStock, item.unit, item.costPerUnit,
                                 item.currentStock * item.costPerUnit});
    }
    // Highest value first, with equal values left in catalogue order.
    std::stable_sort(rows.begin(), rows.end(), [](const ValuationRow& a, const ValuationRow& b) {
        return a.totalValue > b.totalValue;
    });
    return rows;
}

// Groups bill lines by trimmed, lowercased name in order of first appearance, then prices, filters
// and sorts the groups. The first spelling names the row: "tea" with 2 and "TEA " with 3 become
// one row "tea" with 5. The status of the filter plays no part.
QList<ItemConsumptionRow> consumptionRows(const QList<CatalogItem>& catalog,
                                          const QList<Bill>& bills, ConsumptionSortOption sort,
                                          const ReportFilter& filter) {
    struct Accumulator {
        QString name;
        double quantity = 0;
        double revenue = 0;
    };
    const QHash<QString, const CatalogItem*> index = byLowerName(catalog);
    QList<Accumulator> accumulators;
    // Holds positions rather than pointers, because appending to the accumulators may move them in
    // memory.
    QHash<QString, qsizetype> position;
    for (const Bill& bill : bills) {
        for (const BillLine& line : bill.items) {
            const QString name = line.name.trimmed();
            if (name.isEmpty() || line.qty <= 0) {
                continue;
            }
            const QString key = name.toLower();
            auto it = position.constFind(key);
            if (it == position.constEnd()) {
                // The size before the append is the position the new entry will get, so the insert
                // has to come before the append.
                it = position.insert(key, accumulators.size());
                accumulators.append(Accumulator{name, 0, 0});
            }
            // This reference is good only until the next append, so it is fetched anew for each
            // line.
            Accumulator& sum = accumulators[*it];
            const double quantity = static_cast<double>(line.qty);
            sum.quantity += quantity;
            sum.revenue += quantity * static_cast<double>(line.price);
        }
    }
    QList<ItemConsumptionRow> rows;
    for (const Accumulator& sum : accumulators) {
        const CatalogItem* item = index.value(sum.name.toLower(), nullptr);
        ItemConsumptionRow row;
        row.itemName = sum.name;
        row.categoryName = item ? item->categoryName : kNoCategory;
        row.quantity = sum.quantity;
        row.revenue = sum.revenue;
        // Uses the catalogue's present unit cost, not the cost at the time of sale. A name outside
        // the catalogue costs 0, which makes its gross profit equal to its revenue.
        row.estimatedCost = (item ? item->costPerUnit : 0.0) * sum.quantity;
        row.grossProfit = row.revenue - row.estimatedCost;
        if (!passesCategory(row.categoryName, filter.category) ||
            !containsSearch(row.itemName, filter.search)) {
            continue;
        }
        rows.append(row);
    }
    // Both directions use a strict comparison, as std::stable_sort requires. Flipping the
    // comparison instead of reversing a sorted list keeps ties in order of first appearance either
    // way.
    const auto by = [&](auto key, bool descending) {
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const ItemConsumptionRow& a, const ItemConsumptionRow& b) {
                             return descending ? key(a) > key(b) : key(a) < key(b);
                         });
    };
    switch (sort) {
    case ConsumptionSortOption::highestConsumption:
        by([](const ItemConsumptionRow& r) { return r.quantity; }, true);
        break;
    case ConsumptionSortOption::lowestConsumption:
        by([](const ItemConsumptionRow& r) { return r.quantity; }, false);
        break;
    case ConsumptionSortOption::highestRevenue:
        by([](const ItemConsumptionRow& r) { return r.revenue; }, true);
        break;
    case ConsumptionSortOption::highestProfit:
        by([](const ItemConsumptionRow& r) { return r.grossProfit; }, true);
        break;
    }
    return rows;
}

// The search may match either the item name or the reason.
QList<MovementRecord> wastageRows(const QList<CatalogItem>& catalog,
                                  const QList<MovementRecord>& wastage,
                                  const ReportFilter& filter) {
    QList<MovementRecord> rows;
    for (const MovementRecord& record : wastage) {
        if (!passesCategory(record.categoryName, filter.category) ||
            !(containsSearch(record.itemName, filter.search) ||
              containsSearch(record.reason.value_or(QString()), filter.search))) {
            continue;
        }
        MovementRecord row = record;
        // Written as a negation so that a missing, zero or negative price all lead to the
        // catalogue cost. For 3 wasted units of an item costing 20, totalCost() then gives 60. The
        // price is set on a copy; the caller's record keeps its own.
        if (!(row.totalCost() > 0)) {
            row.purchasePrice = costForKey(catalog, row.menuItemKey);
        }
        rows.append(std::move(row));
    }
    return rows;
}

// The movement type is not checked here, so the caller must pass just the records that belong in
// the report. The supplier has to match as a whole name, and a record without one drops out as
// soon as a supplier is given.
QList<MovementRecord> stockInRows(const QList<MovementRecord>& stockIns, const ReportFilter& filter,
                                  const QString& supplier) {
    QList<MovementRecord> rows;
    for (const MovementRecord& record : stockIns) {
        if (!passesCategory(record.categoryName, filter.category)) {
            continue;
        }
        if (!supplier.isEmpty() &&
            record.supplier.value_or(QString()).compare(supplier, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (!(containsSearch(record.itemName, filter.search) ||
              containsSearch(record.invoiceNumber.value_or(QString()), filter.search))) {
            continue;
        }
        rows.append(record);
    }
    return rows;
}

// Stock counts, value and categories come from the catalogue as it stands, the flow figures from
// the movements, and the top items from the bills. Records without a menuItemKey count here,
// unlike in periodTotals.
DashboardData dashboard(const ExportDateRange& range, const QList<CatalogItem>& catalog,
                        const QList<MovementRecord>& movements, const QList<Bill>& bills) {
    DashboardData data;
    data.range = range;
    data.totalItems = static_cast<int>(catalog.size());
    for (const CatalogItem& item : catalog) {
        const StockStatus status = stockStatusFor(item.currentStock, item.minimumStock);
        data.lowStockCount += status == StockStatus::lowStock ? 1 : 0;
        data.outOfStockCount += status == StockStatus::outOfStock ? 1 : 0;
        const double value = item.currentStock * item.costPerUnit;
        data.inventoryValue += value;
        // A list searched in turn, rather than a hash, keeps the categories in the order the
        // catalogue first names them.
        auto it = std::find_if(data.valueByCategory.begin(), data.valueByCategory.end(),
                               [&](const auto& entry) { return entry.first == item.categoryName; });
        if (it == data.valueByCategory.end()) {
            data.valueByCategory.append({item.categoryName, value});
        } else {
            it->second += value;
        }
    }
    for (const MovementRecord& record : movements) {
        const double amount = std::abs(record.quantity);
        switch (record.movementType) {
        case MovementType::stockIn:
        case MovementType::returnItem:
            data.stockIn += amount;
            break;
        case MovementType::sale:
            data.stockOut += amount;
            break;
        case MovementType::adjustment:
            (record.quantity >= 0 ? data.stockIn : data.stockOut) += amount;
            break;
        case MovementType::wastage:
            data.wastageQuantity += amount;
            // Same rule as in wastageRows: a positive cost of its own wins, otherwise the amount
            // times the catalogue cost. Wasted quantity is kept apart from stockOut.
            data.wastageCost += record.totalCost() > 0
                                    ? record.totalCost()
                                    : amount * costForKey(catalog, record.menuItemKey);
            break;
        }
    }
    // An empty filter lets each row pass; mid() returns fewer than five when there are fewer.
    data.topConsumed =
        consumptionRows(catalog, bills, ConsumptionSortOption::highestConsumption, {}).mid(0, 5);
    return data;
}

} // namespace velmora::inventory
