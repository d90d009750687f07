#pragma once

#include "app/core/utils/future_order_utils.h"
#include "app/core/utils/order_name_utils.h"
#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"
#include "app/features/kitchen/models/kitchen_order_type.h"
#include "app/features/kitchen/models/kitchen_preparation_view_index.h"
#include "app/features/kitchen/services/kitchen_menu_filter.h"
#include "app/records/table_order.h"
#include "app/records/zomato_order_utils.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace velmora {

// The board's display filters: which menu categories and items, which kind of order, and
// whether delivery-platform orders appear under "All". Stored per device through
// KitchenSettings; the board keeps a copy.
struct KitchenDisplayFilterState {
    bool showAllCategories = true;
    QSet<QString> selectedCategories;
    QSet<QString> selectedMenuItems; // KitchenMenuFilter::filterKey
    KitchenOrderType orderType = KitchenOrderType::all;
    bool showZomatoOrdersInAll = true;

    // The order type at a position of the order-type bar (as stored), and back; a position out
    // of range is "All".
    static KitchenOrderType orderTypeAt(int index);
    static int indexOf(KitchenOrderType type) { return static_cast<int>(type); }

    // A copy of the values KitchenSettings holds now.
    static KitchenDisplayFilterState fromSettings();

    // The category filter is on with at least one category or item selected.
    bool hasActiveCategoryFilter() const;
    // A category filter, an order type other than "All", or delivery orders hidden from "All".
    bool hasActiveDisplayFilter() const;
    // The filter button's badge: the number of selected categories, "!" when the category filter
    // is on without a selected category but delivery orders are hidden; empty: no badge.
    QString badgeText() const;
    // Everything shown again (the banner's "Show all").
    void resetToShowAll();

    friend bool operator==(const KitchenDisplayFilterState&,
                           const KitchenDisplayFilterState&) = default;
};

// Which lines the served-state step keeps.
enum class KitchenServedView {
    everyLine,   // served tabs off: every line
    unservedTab, // "All Orders": lines still to serve
    servedTab,   // "Served Orders": lines already served
};

KitchenServedView kitchenServedView(bool showServeOrderScreen, int orderTab);

// Storing the board's filter state through KitchenSettings (the board does not wait for them).
// The category filter: categories, items and the show-all switch.
[[nodiscard]] QCoro::Task<void> storeCategoryFilter(KitchenDisplayFilterState state);
// "Show all": the category filter off with both selections empty, the order type "All" and
// delivery orders shown, stored one after the other.
[[nodiscard]] QCoro::Task<void> storeShowAllFilters();

// The display pipeline over the board's rounds, step by step. Each step keeps the order of the
// rounds it is given and returns filtered copies (Round::copyWithItems) that keep every line's
// place in its stored round, so serving a filtered line reaches the stored one.
//
// Round is the board's round type: name, items (QList<OrderLine>), zomatoStatus, isFutureOrder,
// scheduledAt, docId, groupIndex, createdAtMs, isZomato() and copyWithItems(lines).
namespace kitchen_filters {

template <typename Round> bool isCompletedZomato(const Round& round) {
    return ZomatoOrderUtils::isCompletedStatus(round.zomatoStatus);
}

// 1. Categories, only while a category filter is active: a delivery-platform round passes whole
//    unless its status is "Completed"; other rounds keep the lines that match, or go.
template <typename Round>
QList<Round> filterByCategories(const QList<Round>& rounds, const KitchenDisplayFilterState& state,
                                const KitchenMenuFilter& menuFilter) {
    if (!state.hasActiveCategoryFilter()) {
        return rounds;
    }
    QList<Round> result;
    for (const Round& round : rounds) {
        if (round.isZomato()) {
            if (!isCompletedZomato(round)) {
                result.append(round);
            }
            continue;
        }
        QList<OrderLine> kept;
        for (const OrderLine& line : round.items) {
            if (menuFilter.matchesOrderItem(line, state.selectedCategories, state.selectedMenuItems,
                                            state.showAllCategories)) {
                kept.append(line);
            }
        }
        if (!kept.isEmpty()) {
            result.append(round.copyWithItems(kept));
        }
    }
    return result;
}

// 2. Order type: All (delivery orders only when shown in "All"), dining tables, take-away
//    orders, delivery-platform orders.
template <typename Round>
QList<Round> filterByOrderType(const QList<Round>& rounds, const KitchenDisplayFilterState& state) {
    QList<Round> result;
    for (const Round& round : rounds) {
        const bool zomato = round.isZomato();
        bool passes = false;
        switch (state.orderType) {
        case KitchenOrderType::table:
            passes = !zomato && isDiningTableName(round.name);
            break;
        case KitchenOrderType::takeAway:
            passes = !zomato && isTakeAwayOrderName(round.name);
            break;
        case KitchenOrderType::zomato:
            passes = zomato;
            break;
        case KitchenOrderType::all:
            passes = state.showZomatoOrdersInAll || !zomato;
            break;
        }
        if (passes) {
            result.append(round);
        }
    }
    return result;
}

// 3. Schedule: a scheduled take-away round from 600 s before its time on.
template <typename Round> QList<Round> filterBySchedule(const QList<Round>& rounds) {
    QList<Round> result;
    for (const Round& round : rounds) {
        if (FutureOrderUtils::isKitchenVisible(round.isFutureOrder, round.scheduledAt)) {
            result.append(round);
        }
    }
    return result;
}

// 4. Served state. Delivery-platform rounds pass whole: until "Completed" on "All Orders" and
//    with the tabs off, once "Completed" on "Served Orders". Rounds left without lines go.
template <typename Round>
QList<Round> filterByServedStatus(const QList<Round>& rounds, KitchenServedView view) {
    QList<Round> result;
    for (const Round& round : rounds) {
        if (round.isZomato()) {
            const bool completed = isCompletedZomato(round);
            if (view == KitchenServedView::servedTab ? completed : !completed) {
                result.append(round);
            }
            continue;
        }
        QList<OrderLine> kept;
        for (const OrderLine& line : round.items) {
            if (view == KitchenServedView::everyLine ||
                line.isServed() == (view == KitchenServedView::servedTab)) {
                kept.append(line);
            }
        }
        if (!kept.isEmpty()) {
            result.append(kept.size() == round.items.size() ? round : round.copyWithItems(kept));
        }
    }
    return result;
}

// The whole pipeline: categories, order type, schedule, served state.
template <typename Round>
QList<Round>
applyKitchenDisplayFilters(const QList<Round>& rounds, const KitchenDisplayFilterState& state,
                           const KitchenMenuFilter& menuFilter, KitchenServedView view) {
    return filterByServedStatus(
        filterBySchedule(filterByOrderType(filterByCategories(rounds, state, menuFilter), state)),
        view);
}

// The board holds rounds but shows none of them.
template <typename Round>
bool ordersHiddenByDisplayFilter(const QList<Round>& allRounds, qsizetype shownCount) {
    return !allRounds.isEmpty() && shownCount == 0;
}

template <typename Round> QDateTime roundTime(const Round& round) {
    return QDateTime::fromMSecsSinceEpoch(round.createdAtMs);
}

// The unserved lines of every round that passes the order-type and schedule filters (the
// category and served filters do not apply: an item counts as pending on an order whose card
// they hide). On the "Served Orders" tab nothing is pending.
template <typename Round>
KitchenCrossTablePendingIndex buildCrossTablePendingIndex(const QList<Round>& allRounds,
                                                          const KitchenDisplayFilterState& state,
                                                          KitchenServedView view) {
    if (view == KitchenServedView::servedTab) {
        return {};
    }
    QList<KitchenCrossTablePendingLine> lines;
    for (const Round& round : filterBySchedule(filterByOrderType(allRounds, state))) {
        // Delivery-platform lines count on no other order.
        if (round.isZomato()) {
            continue;
        }
        const auto addedAt = roundTime(round);
        for (const OrderLine& line : round.items) {
            if (line.isServed()) {
                continue;
            }
            const QString name = line.name().trimmed();
            if (name.isEmpty()) {
                continue;
            }
            KitchenCrossTablePendingLine pending;
            pending.tableName = round.name;
            pending.itemName = name;
            pending.qty = KitchenCrossTablePendingIndex::lineQuantity(line);
            pending.addedAt = addedAt;
            pending.itemKey = TableItemKey::forLine(round.docId, line);
            if (!line.field(QStringLiteral("remarks")).isNull()) {
                pending.remarks = line.remarks();
            }
            lines.append(pending);
        }
    }
    return KitchenCrossTablePendingIndex::fromLines(lines);
}

// The preparation view's source lines: every named line of the displayed rounds, delivery
// orders included.
template <typename Round>
QList<KitchenPreparationSourceLine> preparationSourceLines(const QList<Round>& displayed) {
    QList<KitchenPreparationSourceLine> lines;
    for (const Round& round : displayed) {
        const auto addedAt = roundTime(round);
        for (const OrderLine& line : round.items) {
            const QString name = line.name().trimmed();
            if (name.isEmpty()) {
                continue;
            }
            KitchenPreparationSourceLine source;
            source.itemName = name;
            source.tableName = round.name;
            source.qty = KitchenCrossTablePendingIndex::lineQuantity(line);
            source.addedAt = addedAt;
            source.itemKey = TableItemKey::forLine(round.docId, line);
            source.isServed = line.isServed();
            if (!line.field(QStringLiteral("remarks")).isNull()) {
                source.remarks = line.remarks();
            }
            lines.append(source);
        }
    }
    return lines;
}

// A delivery-platform round that has no named line (only its screenshot).
template <typename Round> bool isScreenshotOnlyZomatoGroup(const Round& round) {
    for (const OrderLine& line : round.items) {
        if (!line.name().trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

// The rounds the preparation view shows as order cards after its blocks: with the order type
// "All", the displayed delivery-platform rounds that have only a screenshot, each with its
// 1-based position among the displayed rounds.
template <typename Round>
QList<std::pair<int, Round>> preparationFooterRounds(const QList<Round>& displayed,
                                                     const KitchenDisplayFilterState& state) {
    QList<std::pair<int, Round>> result;
    if (state.orderType != KitchenOrderType::all) {
        return result;
    }
    for (qsizetype i = 0; i < displayed.size(); ++i) {
        if (displayed[i].isZomato() && isScreenshotOnlyZomatoGroup(displayed[i])) {
            result.append({static_cast<int>(i + 1), displayed[i]});
        }
    }
    return result;
}

} // namespace kitchen_filters
} // namespace velmora
