/*
 * Runs the kitchen board's filters over a small Round struct instead of the board's own type.
 * Builder helpers make seven rounds whose times are set relative to a fixed kNow, a manual clock
 * starts at the same moment, and shown() flattens a result into strings that are easy to compare.
 * The fixture's tests put those rounds through single filters, the full chain, and the pending and
 * preparation lists. The storage test does without the fixture: it sends a filter state through
 * the settings and back, so its order of store, reset and load matters.
 */
#include "app/features/kitchen/services/kitchen_display_filters.h"

#include "app/core/services/kitchen_settings.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/settings/testing/scoped_test_settings.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The shape of the board's rounds that the filters read.
struct Round {
    QString name;
    QList<OrderLine> items;
    // Milliseconds since the epoch; the addedAt of a preparation source line is checked against
    // this time.
    qint64 createdAtMs = 0;
    QString docId;
    int groupIndex = 0;
    QString source;
    QString zomatoStatus;
    bool isFutureOrder = false;
    std::optional<QDateTime> scheduledAt;

    // Either sign is enough: a round with a neutral name still counts through its source, and one
    // without a source through its name.
    bool isZomato() const {
        return ZomatoOrderUtils::isZomatoSource(source) ||
               ZomatoOrderUtils::isZomatoOrderName(name);
    }
    // Carries over the other fields, so a round narrowed to some lines keeps its docId, type and
    // schedule, while the round it came from stays as it was.
    Round copyWithItems(QList<OrderLine> lines) const {
        Round copy = *this;
        copy.items = std::move(lines);
        return copy;
    }
};

// The rounds' times and the manual clock both start from this value, so the minute offsets below
// are exact and do not depend on when the tests run.
const QDateTime kNow(QDate(2026, 12, 19), QTime(13, 0));

// An unserved line gets no isServed field at all, so the tests also cover that a missing field
// means unserved. The round and position given here are the line's stored place, which later
// becomes part of its key.
OrderLine line(const QString& name, const QString& category, bool served = false, int round = 0,
               int position = 0) {
    docstore::Map fields{{QStringLiteral("name"), name}, {QStringLiteral("category"), category}};
    if (served) {
        fields.insert(QStringLiteral("isServed"), true);
    }
    return OrderLine(fields, round, position);
}

Round round(const QString& docId, const QString& name, QList<OrderLine> items, int minutesAgo = 5) {
    Round r;
    r.docId = docId;
    r.name = name;
    r.items = std::move(items);
    // With the default of 5 minutes this is kNow minus 300 seconds, the value the preparation test
    // expects as addedAt.
    r.createdAtMs = kNow.addSecs(-60 * minutesAgo).toMSecsSinceEpoch();
    return r;
}

Round zomato(const QString& docId, const QString& name, const QString& status) {
    // Has no lines on purpose: such an order can only be shown or hidden as a whole, and appears
    // in the expectations as its docId with nothing after the colon.
    Round r = round(docId, name, {});
    r.source = ZomatoOrderUtils::kSource;
    r.zomatoStatus = status;
    return r;
}

Round scheduled(const QString& docId, int minutesAhead) {
    // The name makes it a take-away order, so it also turns up under the TakeAway type, and its
    // single line is unserved.
    Round r = round(docId, QStringLiteral("Take Away 9"), {line("Dal Fry", "Mains")});
    r.isFutureOrder = true;
    r.scheduledAt = kNow.addSecs(60 * minutesAhead);
    return r;
}

// "docId:line,line" per round shown.
QStringList shown(const QList<Round>& rounds) {
    QStringList result;
    for (const Round& r : rounds) {
        QStringList names;
        for (const OrderLine& l : r.items) {
            names.append(l.name());
        }
        result.append(r.docId + QLatin1Char(':') + names.join(QLatin1Char(',')));
    }
    return result;
}

class KitchenDisplayFiltersTest : public ::testing::Test {
protected:
    // The schedule filter takes no time argument; moving this clock is what changes its answer.
    testing::ManualClock m_clock{kNow};
    // An empty menu: each line's category must come from the line itself, and no category has a
    // known list of items.
    KitchenMenuFilter m_menu{[] { return QList<MenuCacheItem>(); }};
    // Const, as the tests share these expectations; a test that needs more rounds appends to a
    // copy. Order matters too: results keep it, and mid(5) picks out the two scheduled rounds at
    // the end.
    const QList<Round> m_rounds{
        round("t1", "Table 1",
              {line("Butter Naan", "Breads"), line("Dal Fry", "Mains", true, 0, 1)}),
        round("a3", "Take Away 3", {line("Gulab Jamun", "Desserts")}),
        zomato("z1", "Zomato 11", "Pending"),
        zomato("z2", "Table Zomato", "completed "),
        round("t2", "Table 2", {line("Dal Fry", "Mains", true)}),
        scheduled("f11", 11),
        scheduled("f10", 10),
    };
};

// Each case runs the same seven rounds through the whole chain with one state and one view. f11 is
// missing from every expected list, since it is due 11 minutes ahead, while f10 at 10 minutes is
// let through.
TEST_F(KitchenDisplayFiltersTest, PipelineTable) {
    struct Case {
        const char* what;
        KitchenDisplayFilterState state;
        KitchenServedView view;
        QStringList expected;
    };
    KitchenDisplayFilterState breads;
    // The selection only takes effect with this flag off. Breads and Mains together keep both
    // lines of t1 and drop a3, whose only line is a dessert.
    breads.showAllCategories = false;
    breads.selectedCategories = {"Breads", "Mains"};
    KitchenDisplayFilterState onlyTables;
    onlyTables.orderType = KitchenOrderType::table;
    KitchenDisplayFilterState takeAway;
    takeAway.orderType = KitchenOrderType::takeAway;
    KitchenDisplayFilterState zomatoOnly;
    zomatoOnly.orderType = KitchenOrderType::zomato;
    KitchenDisplayFilterState noZomatoInAll;
    noZomatoInAll.showZomatoOrdersInAll = false;
    KitchenDisplayFilterState onWithNothing;
    onWithNothing.showAllCategories = false;

    // A round with lines disappears once none of them is left: t2 holds one served line, so it is
    // absent from the unserved tab. The line-less delivery orders go by their status instead. The
    // status of z2 is "completed " with a trailing space and still counts as completed, which
    // keeps it out of the everyLine view and puts it on the served tab.
    const Case cases[] = {
        {"everything, tabs off",
         {},
         KitchenServedView::everyLine,
         {"t1:Butter Naan,Dal Fry", "a3:Gulab Jamun", "z1:", "t2:Dal Fry", "f10:Dal Fry"}},
        {"All Orders keeps unserved lines",
         {},
         KitchenServedView::unservedTab,
         {"t1:Butter Naan", "a3:Gulab Jamun", "z1:", "f10:Dal Fry"}},
        {"Served Orders: served lines and the completed delivery order",
         {},
         KitchenServedView::servedTab,
         {"t1:Dal Fry", "z2:", "t2:Dal Fry"}},
        {"category filter: matching lines; the open delivery order whole",
         breads,
         KitchenServedView::everyLine,
         {"t1:Butter Naan,Dal Fry", "z1:", "t2:Dal Fry", "f10:Dal Fry"}},
        {"a completed delivery order under a category filter is on neither tab (served)",
         breads,
         KitchenServedView::servedTab,
         {"t1:Dal Fry", "t2:Dal Fry"}},
        {"... nor on All Orders",
         breads,
         KitchenServedView::unservedTab,
         {"t1:Butter Naan", "z1:", "f10:Dal Fry"}},
        {"type Table hides a delivery order whose name contains Table",
         onlyTables,
         KitchenServedView::everyLine,
         {"t1:Butter Naan,Dal Fry", "t2:Dal Fry"}},
        {"type TakeAway",
         takeAway,
         KitchenServedView::everyLine,
         {"a3:Gulab Jamun", "f10:Dal Fry"}},
        {"type Zomato", zomatoOnly, KitchenServedView::everyLine, {"z1:"}},
        {"All without delivery orders",
         noZomatoInAll,
         KitchenServedView::everyLine,
         {"t1:Butter Naan,Dal Fry", "a3:Gulab Jamun", "t2:Dal Fry", "f10:Dal Fry"}},
        {"filter on with nothing selected hides nothing",
         onWithNothing,
         KitchenServedView::everyLine,
         {"t1:Butter Naan,Dal Fry", "a3:Gulab Jamun", "z1:", "t2:Dal Fry", "f10:Dal Fry"}},
    };
    for (const Case& c : cases) {
        const QList<Round> result =
            kitchen_filters::applyKitchenDisplayFilters(m_rounds, c.state, m_menu, c.view);
        EXPECT_EQ(shown(result), c.expected) << c.what;
    }
}

// Only t1 goes in, and its Dal Fry comes out as the first and only item. The key must still end in
// position 1, where the line is stored, and not 0, its place in the filtered list; otherwise it
// would name the Butter Naan.
TEST_F(KitchenDisplayFiltersTest, FilteredLinesKeepTheirStoredPlace) {
    KitchenDisplayFilterState mains;
    mains.showAllCategories = false;
    mains.selectedCategories = {"Mains"};
    const QList<Round> result = kitchen_filters::applyKitchenDisplayFilters(
        m_rounds.mid(0, 1), mains, m_menu, KitchenServedView::everyLine);
    ASSERT_EQ(result.size(), 1);
    ASSERT_EQ(result[0].items.size(), 1);
    EXPECT_EQ(TableItemKey::forLine(result[0].docId, result[0].items[0]).id(), "t1|0|1");
}

TEST_F(KitchenDisplayFiltersTest, ScheduledRoundsShowTenMinutesAhead) {
    // The limit is inclusive: f10, due in exactly 10 minutes, is shown.
    EXPECT_EQ(shown(kitchen_filters::filterBySchedule(m_rounds.mid(5))),
              QStringList{"f10:Dal Fry"});
    // One minute later f11 is exactly 10 minutes away and joins f10, in the order of the input and
    // not of the due times.
    m_clock.advanceSeconds(60);
    EXPECT_EQ(shown(kitchen_filters::filterBySchedule(m_rounds.mid(5))),
              (QStringList{"f11:Dal Fry", "f10:Dal Fry"}));
}

// Changes one state step by step, so each expectation depends on the assignments before it.
TEST_F(KitchenDisplayFiltersTest, BadgeBannerAndReset) {
    KitchenDisplayFilterState state;
    EXPECT_FALSE(state.hasActiveDisplayFilter());
    EXPECT_EQ(state.badgeText(), "");
    state.showAllCategories = false;
    EXPECT_FALSE(state.hasActiveDisplayFilter()) << "on with nothing selected";
    EXPECT_EQ(state.badgeText(), "");
    state.showZomatoOrdersInAll = false;
    EXPECT_EQ(state.badgeText(), "!");
    // The number of selected categories takes precedence over the "!", which would otherwise still
    // apply because delivery orders remain hidden here.
    state.selectedCategories = {"Breads", "Mains"};
    EXPECT_EQ(state.badgeText(), "2");
    state.showZomatoOrdersInAll = true;
    state.selectedCategories.clear();
    state.selectedMenuItems = {"Breads|Butter Naan"};
    EXPECT_TRUE(state.hasActiveCategoryFilter());
    EXPECT_EQ(state.badgeText(), "") << "items alone carry no badge";
    state.orderType = KitchenOrderType::zomato;
    EXPECT_TRUE(state.hasActiveDisplayFilter());
    state.resetToShowAll();
    EXPECT_EQ(state, KitchenDisplayFilterState());

    // An empty board is not reported as hidden by a filter; there must be rounds that could have
    // been shown.
    EXPECT_TRUE(kitchen_filters::ordersHiddenByDisplayFilter(m_rounds, 0));
    EXPECT_FALSE(kitchen_filters::ordersHiddenByDisplayFilter(QList<Round>(), 0));
    // With the tabs off the tab index is ignored, so index 1 still gives every line.
    EXPECT_EQ(kitchenServedView(false, 1), KitchenServedView::everyLine);
    EXPECT_EQ(kitchenServedView(true, 0), KitchenServedView::unservedTab);
    EXPECT_EQ(kitchenServedView(true, 1), KitchenServedView::servedTab);
}

TEST_F(KitchenDisplayFiltersTest, PendingIndexIgnoresCategoryAndServedFilters) {
    QList<Round> rounds = m_rounds;
    rounds.append(round("t3", "Table 3", {line("Butter Naan", "Breads"), line("Naan", "Breads")}));
    rounds.append(round("z3", "Zomato 12", {line("Butter Naan", "Breads")}));
    // round() leaves the source empty, so it is set afterwards to mark z3 as a delivery order.
    rounds.last().source = ZomatoOrderUtils::kSource;
    KitchenDisplayFilterState state;
    const auto index =
        kitchen_filters::buildCrossTablePendingIndex(rounds, state, KitchenServedView::unservedTab);
    const auto naan = index.summaryForItemName(QStringLiteral("Butter Naan"));
    ASSERT_TRUE(naan);
    // Three rounds hold an unserved Butter Naan: t1, t3 and z3. The delivery order z3 is left out,
    // which gives 2, and the plain "Naan" on t3 is a different item.
    EXPECT_EQ(naan->entries.size(), 2) << "delivery-platform orders never count";
    // The board already shows f10 at this moment, yet its Dal Fry yields no summary here.
    EXPECT_FALSE(index.summaryForItemName(QStringLiteral("Dal Fry")))
        << "served lines and a scheduled order not yet due do not count";

    // Unlike the category selection, the order type does narrow the index: no take-away round has
    // a Butter Naan.
    state.orderType = KitchenOrderType::takeAway;
    EXPECT_FALSE(
        kitchen_filters::buildCrossTablePendingIndex(rounds, state, KitchenServedView::everyLine)
            .summaryForItemName(QStringLiteral("Butter Naan")));
    // The served tab gets an empty index even though these rounds contain unserved lines.
    EXPECT_TRUE(
        kitchen_filters::buildCrossTablePendingIndex(m_rounds, {}, KitchenServedView::servedTab)
            .isEmpty());
}

TEST_F(KitchenDisplayFiltersTest, PreparationSourcesAndFooterRounds) {
    const QList<Round> displayed = kitchen_filters::applyKitchenDisplayFilters(
        m_rounds, {}, m_menu, KitchenServedView::everyLine);
    const auto sources = kitchen_filters::preparationSourceLines(displayed);
    // Two lines from t1 and one each from a3, t2 and f10 make 5; z1 is displayed but has no line
    // to add.
    ASSERT_EQ(sources.size(), 5);
    EXPECT_EQ(sources[1].itemKey.id(), "t1|0|1");
    EXPECT_TRUE(sources[1].isServed);
    EXPECT_EQ(sources[0].addedAt, kNow.addSecs(-300));

    // z1 has no lines to prepare, so it reaches the preparation view through the footer.
    const auto footer = kitchen_filters::preparationFooterRounds(displayed, {});
    ASSERT_EQ(footer.size(), 1);
    EXPECT_EQ(footer[0].first, 3);
    EXPECT_EQ(footer[0].second.docId, "z1");
    KitchenDisplayFilterState tables;
    tables.orderType = KitchenOrderType::table;
    // The footer applies the order type itself: z1 is still in the displayed list passed in, but
    // the Table type removes it.
    EXPECT_TRUE(kitchen_filters::preparationFooterRounds(displayed, tables).isEmpty());
}

TEST(KitchenDisplayFilterStorageTest, FiltersOutliveARestartAndShowAllResetsThem) {
    // Stays alive for the whole test, so that the stores and loads below all run within its scope.
    settings::testing::ScopedTestSettings scoped;
    KitchenDisplayFilterState state;
    state.showAllCategories = false;
    state.selectedCategories = {"Breads", "Mains"};
    state.selectedMenuItems = {"Breads|Butter Naan"};
    state.orderType = KitchenOrderType::takeAway;
    state.showZomatoOrdersInAll = false;
    // The category part, the order type and the delivery switch are stored by separate calls; all
    // three are needed for the full state to come back.
    testing::runTask(storeCategoryFilter(state));
    testing::runTask(KitchenSettings::saveOrderTypeFilterIndex(
        KitchenDisplayFilterState::indexOf(state.orderType)));
    testing::runTask(KitchenSettings::saveShowZomatoOrdersInAll(false));

    // A restart: the values in memory are gone, the stored ones come back.
    KitchenSettings::showAllCategories = true;
    KitchenSettings::selectedCategories.clear();
    KitchenSettings::selectedMenuItems.clear();
    KitchenSettings::orderTypeFilterIndex = 0;
    KitchenSettings::showZomatoOrdersInAll = true;
    // The flags and selections in memory now differ from the stored ones, so the comparison passes
    // only if load() really reads them back.
    testing::runTask(KitchenSettings::load());
    EXPECT_EQ(KitchenDisplayFilterState::fromSettings(), state);

    testing::runTask(storeShowAllFilters());
    // Loading again makes the last check cover what was written to the store, not just what is
    // left in memory.
    testing::runTask(KitchenSettings::load());
    EXPECT_EQ(KitchenDisplayFilterState::fromSettings(), KitchenDisplayFilterState());
}

} // namespace
} // namespace velmora
