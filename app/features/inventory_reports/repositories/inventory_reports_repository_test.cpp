/*
 * Runs the repository against a local store kept in a temporary folder, with a clock that the
 * tests set by hand and settings of their own. The fixture's helpers put a menu into the settings
 * and stock figures, bills and movements into the store; the tests then call the repository and
 * compare what it returns or wrote. Repository and helpers meet through two globals, the current
 * Firestore instance and the restaurant session, so both must be in place before any call.
 * Coroutines are run to their end by runTask, which also lets their exceptions reach the test.
 * Most expected figures are small sums worked by hand from the documents a test stored.
 */
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_item.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/testing/scoped_test_settings.h"
#include "platform/testing/test_support.h"
#include "platform/ui/service_registry.h"

#include <QSet>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using inventory::CatalogItem;
using testing::ManualClock;
using testing::runTask;

// Each test gets a new folder and store, since GoogleTest builds a new fixture object per test.
// Nobody is signed in unless the test calls signIn, so stock-ins without a profile are exercised
// too.
class InventoryRepositoryTest : public ::testing::Test {
protected:
    // The store must be the current instance, and the session must name restaurant r1, before a
    // test touches data: the helpers reach their collections through FirestorePaths, and cacheMenu
    // writes under the key for r1.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Tests that read m_clock->now() count from this moment, 14:07 on 5 March 2024, so their
        // bills and movements an hour or two away stay within the same day.
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        m_store = docstore::LocalStore::open(m_dir.filePath(QStringLiteral("store.sqlite")));
        docstore::Firestore::setInstance(m_store);
        ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
        session().selectedRestaurantId = QStringLiteral("r1");
    }
    // Takes things down in the reverse order of SetUp. The global instance is cleared before
    // m_store lets go of the store, so the global does not carry it into the next test.
    void TearDown() override {
        ui::Registry::resetForTesting();
        docstore::Firestore::setInstance(nullptr);
        m_store.reset();
        m_clock.reset();
    }
    RestaurantSession& session() { return ui::Registry::find<RestaurantSession>(); }

    // The name is optional and is passed on untrimmed, so a test can see what the repository makes
    // of it.
    void signIn(const std::optional<QString>& name, const QString& email) {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.name = name;
        profile.email = email;
        profile.role = QStringLiteral("Admin");
        profile.restaurantId = QStringLiteral("r1");
        session().profile.set(profile);
    }
    // The restaurant id in the key has to equal the session's selected one, or loadCatalog would
    // not find this menu. The ASSERT leaves only this helper when it fails; the calling test
    // carries on.
    void cacheMenu(const QList<MenuCacheItem>& items) {
        ASSERT_TRUE(
            m_settings.store().setString(MenuCacheService::cacheSettingsKey(QStringLiteral("r1")),
                                         QString::fromUtf8(encodeMenuCacheItems(items))));
    }
    // Builds an entry from the four fields that the catalogue tests depend on. Either id may be an
    // empty string, which is how a test makes an entry that cannot be keyed.
    static MenuCacheItem cached(const char* category, const char* categoryId, const char* itemId,
                                const char* name) {
        return Map{{MenuCacheKeys::category, Value(QString::fromUtf8(category))},
                   {MenuCacheKeys::categoryId, Value(QString::fromUtf8(categoryId))},
                   {MenuCacheKeys::itemId, Value(QString::fromUtf8(itemId))},
                   {MenuCacheKeys::name, Value(QString::fromUtf8(name))}};
    }
    // Takes the document id as written, such as c1__i1, while storedItem works it out from the key
    // c1|i1. Tests that use both therefore also check that the two forms name the same document.
    void storeItem(const QString& docId, const Map& data) {
        runTask(FirestorePaths::scopedDoc(QStringLiteral("inventory_items"), docId).set(data));
    }
    Map storedItem(const QString& key) {
        return runTask(FirestorePaths::scopedDoc(QStringLiteral("inventory_items"),
                                                 inventory::inventoryItemDocId(key))
                           .get())
            .data();
    }
    // No order is asked for, so callers should rely on the count, or on the content only when
    // there is a single document.
    QList<docstore::DocumentSnapshot> movements() {
        return runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements")).get()).docs();
    }

    // Members are destroyed in reverse order, so m_store goes before m_dir and the database file
    // is released before its folder is deleted.
    settings::testing::ScopedTestSettings m_settings;
    QTemporaryDir m_dir;
    std::shared_ptr<docstore::LocalStore> m_store;
    std::unique_ptr<ManualClock> m_clock;
    InventoryReportsRepository m_repository;
};

// With neither a cached menu nor a stored one, the answer is an empty list and not an error.
TEST_F(InventoryRepositoryTest, EmptyMenuGivesAnEmptyCatalogue) {
    EXPECT_TRUE(runTask(m_repository.loadCatalog()).isEmpty());
    EXPECT_TRUE(runTask(m_repository.loadCategories()).isEmpty());
}

// Of the six entries three remain. Item id i1 occurs under both c1 and c2 and gives two items,
// because the key joins category and item; the repeated c1|i1 and the two entries lacking an id
// drop out.
TEST_F(InventoryRepositoryTest, CacheRoadOverlaysStoredFigures) {
    cacheMenu({
        cached("drinks", "c2", "i1", "coffee"),
        cached("Starters", "c1", "i1", "Bhaji"),
        cached("Starters", "c1", "i1", "Bhaji again"), // the same key: the first one wins
        cached("Starters", "", "i3", "No category id"),
        cached("Starters", "c1", "", "No item id"),
        cached("Mains", "c3", "i7", "aloo"),
    });
    // The stock is stored as the text "12" on purpose: a figure kept as text must be read as the
    // number 12, just like the integer and the double beside it.
    storeItem(QStringLiteral("c1__i1"), {{QStringLiteral("menuItemKey"), Value("c1|i1")},
                                         {QStringLiteral("currentStock"), Value("12")},
                                         {QStringLiteral("minimumStock"), Value(qint64(4))},
                                         {QStringLiteral("costPerUnit"), Value(2.5)}});
    // Holds a unit and no figures, so that a partial document changes only the fields it has.
    storeItem(QStringLiteral("c2__i1"), {{QStringLiteral("menuItemKey"), Value("c2|i1")},
                                         {QStringLiteral("unit"), Value("cups")}});
    // Without menuItemKey a document is keyed by its id, which names no menu item.
    storeItem(QStringLiteral("c3__i7"), {{QStringLiteral("currentStock"), Value(qint64(99))}});

    const QList<CatalogItem> items = runTask(m_repository.loadCatalog());
    ASSERT_EQ(items.size(), 3);
    // The order aloo, Bhaji, coffee holds only if case is ignored; by plain character order Bhaji
    // would come first.
    EXPECT_EQ(items[0].itemName, QStringLiteral("aloo"));
    EXPECT_EQ(items[1].itemName, QStringLiteral("Bhaji"));
    EXPECT_EQ(items[2].itemName, QStringLiteral("coffee"));
    // Zero and not 99: the document without menuItemKey must not reach this item, although its id
    // looks like the right one.
    EXPECT_EQ(items[0].currentStock, 0.0);
    EXPECT_EQ(items[0].unit, QStringLiteral("pcs"));
    EXPECT_EQ(items[1].menuItemKey, QStringLiteral("c1|i1"));
    EXPECT_EQ(items[1].currentStock, 12.0);
    EXPECT_EQ(items[1].minimumStock, 4.0);
    EXPECT_EQ(items[1].costPerUnit, 2.5);
    EXPECT_EQ(items[1].unit, QStringLiteral("pcs"));
    EXPECT_EQ(items[2].unit, QStringLiteral("cups"));
    // Categories sort by plain character order, unlike the items, so the capitals of Mains and
    // Starters come before the small d of drinks.
    EXPECT_EQ(runTask(m_repository.loadCategories()),
              (QStringList{QStringLiteral("Mains"), QStringLiteral("Starters"),
                           QStringLiteral("drinks")}));
}

// Covers the written fields and their fallbacks, then a stock-in made from an outdated copy, then
// refused quantities. Later steps build on the documents left by earlier ones, so their order
// matters.
TEST_F(InventoryRepositoryTest, StockInAddsToTheStoredStockAndRecordsTheMovement) {
    // The spaces around the name are there to be trimmed: the movement's addedBy is expected to be
    // plain "Asha".
    signIn(QStringLiteral("  Asha "), QStringLiteral("asha@example.com"));
    CatalogItem item;
    item.menuItemKey = QStringLiteral("c1|i1");
    item.categoryId = QStringLiteral("c1");
    item.itemId = QStringLiteral("i1");
    item.itemName = QStringLiteral("Bhaji");
    item.categoryName = QStringLiteral("Starters");
    item.unit = QStringLiteral("pcs");
    item.currentStock = 3;
    item.costPerUnit = 7;
    storeItem(QStringLiteral("c1__i1"), {{QStringLiteral("menuItemKey"), Value("c1|i1")},
                                         {QStringLiteral("currentStock"), Value(qint64(3))},
                                         {QStringLiteral("costPerUnit"), Value(qint64(7))},
                                         {QStringLiteral("unit"), Value("pcs")}});
    const QDateTime stockDate(QDate(2024, 3, 4), QTime(9, 0));
    // Only the date is filled in, which leaves cost, price, reason, supplier and invoice number to
    // their fallbacks in the checks below.
    InventoryReportsRepository::StockIn details;
    details.stockDate = stockDate;
    EXPECT_EQ(runTask(m_repository.addStockIn(item, 5, details)), 8.0);

    const Map stored = storedItem(item.menuItemKey);
    EXPECT_EQ(stored.value(QStringLiteral("currentStock")).toDouble(), 8.0);
    // No cost was given, so the stored cost of 7 has to survive the write.
    EXPECT_EQ(stored.value(QStringLiteral("costPerUnit")).toDouble(), 7.0);
    EXPECT_EQ(stored.value(QStringLiteral("itemName")).toString(), QStringLiteral("Bhaji"));
    const QList<docstore::DocumentSnapshot> written = movements();
    ASSERT_EQ(written.size(), 1);
    const Map movement = written[0].data();
    EXPECT_EQ(movement.value(QStringLiteral("movementType")).toString(),
              QStringLiteral("stock_in"));
    EXPECT_EQ(movement.value(QStringLiteral("previousStock")).toDouble(), 3.0);
    EXPECT_EQ(movement.value(QStringLiteral("currentStock")).toDouble(), 8.0);
    // An empty reason is replaced by "Stock In", whereas an empty supplier or invoice number is
    // still written as a string and not left out.
    EXPECT_EQ(movement.value(QStringLiteral("reason")).toString(), QStringLiteral("Stock In"));
    EXPECT_TRUE(movement.value(QStringLiteral("supplier")).isString());
    EXPECT_TRUE(movement.value(QStringLiteral("invoiceNumber")).isString());
    // With neither a purchase price nor a cost in the details, the price recorded is the item's
    // own cost of 7.
    EXPECT_EQ(movement.value(QStringLiteral("purchasePrice")).toDouble(), 7.0);
    EXPECT_EQ(movement.value(QStringLiteral("addedBy")).toString(), QStringLiteral("Asha"));
    EXPECT_EQ(movement.value(QStringLiteral("addedByUserId")).toString(), QStringLiteral("u1"));
    // The movement is dated by the stock date given, 9:00 on 4 March, and not by the clock, which
    // stands at 14:07 on 5 March.
    EXPECT_EQ(movement.value(QStringLiteral("createdAt")).toDateTime(), stockDate);

    // Another device added 10 meanwhile: this caller's copy still says 3.
    storeItem(QStringLiteral("c1__i1"), {{QStringLiteral("menuItemKey"), Value("c1|i1")},
                                         {QStringLiteral("currentStock"), Value(qint64(18))},
                                         {QStringLiteral("costPerUnit"), Value(qint64(7))}});
    // A cost that is given replaces the stored one, here 7 by 9.
    details.costPerUnit = 9;
    details.reason = QStringLiteral("  second delivery ");
    // 18 + 2 = 20. Counting from the caller's copy would give 3 + 2 = 5 and lose the other
    // device's delivery.
    EXPECT_EQ(runTask(m_repository.addStockIn(item, 2, details)), 20.0);
    EXPECT_EQ(storedItem(item.menuItemKey).value(QStringLiteral("costPerUnit")).toDouble(), 9.0);

    // Zero is refused as well as a negative number. The count after the loop is still 2, one
    // movement for each accepted stock-in, so a refused one leaves no record behind.
    for (double bad : {0.0, -1.0}) {
        try {
            runTask(m_repository.addStockIn(item, bad, details));
            ADD_FAILURE() << "a stock-in of " << bad << " was accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Quantity must be greater than 0."));
        }
    }
    EXPECT_EQ(movements().size(), 2);
}

// No item document exists yet, so both stock-ins start from zero and both try to create it. The
// result must be 5 + 4 = 9; a lost update would leave 5 or 4.
TEST_F(InventoryRepositoryTest, ConcurrentStockInsBothCount) {
    CatalogItem item;
    item.menuItemKey = QStringLiteral("c1|i1");
    item.categoryId = QStringLiteral("c1");
    item.itemId = QStringLiteral("i1");
    item.itemName = QStringLiteral("Bhaji");
    item.unit = QStringLiteral("pcs");
    InventoryReportsRepository::StockIn details;
    details.stockDate = m_clock->now();
    // A second connection to the same database file stands for the other device.
    auto other = docstore::LocalStore::open(m_dir.filePath(QStringLiteral("store.sqlite")));
    // A QCoro task starts running when it is called, not when it is awaited. The instance is
    // therefore switched between the two calls, and both tasks are started before either is waited
    // for.
    QCoro::Task<double> first = m_repository.addStockIn(item, 5, details);
    docstore::Firestore::setInstance(other);
    QCoro::Task<double> second = m_repository.addStockIn(item, 4, details);
    runTask(std::move(first));
    runTask(std::move(second));
    // The fixture's store has to be current again before the checks, because storedItem and
    // movements read through the global instance.
    docstore::Firestore::setInstance(m_store);
    EXPECT_EQ(storedItem(item.menuItemKey).value(QStringLiteral("currentStock")).toDouble(), 9.0);
    EXPECT_EQ(movements().size(), 2);
}

// Follows one item through a day: 4 sold at 13:07, 10 stocked in at 14:07, 3 sold at 15:07, 1
// wasted at 16:07. What came after the stock-in lowers the figure; what came before does not.
TEST_F(InventoryRepositoryTest, SalesAfterTheLastStockInLowerTheStock) {
    cacheMenu({cached("Drinks", "c1", "tea", "Tea")});
    const QDateTime stockInTime = m_clock->now();
    // The line carries a name and no item key, so the sale is matched to the menu by name, and
    // "TEA" must find "Tea" regardless of case. The time is put in after encoding so that the test
    // decides it to the millisecond.
    const auto addBill = [&](const QDateTime& at, qint64 qty) {
        Bill b;
        BillLine l;
        l.name = QStringLiteral("TEA");
        l.qty = qty;
        l.price = 10;
        l.total = qty * 10;
        b.items = {l};
        Map data = b.encode();
        data.insert(QStringLiteral("createdAt"), Value(docstore::Timestamp::fromDateTime(at)));
        runTask(FirestorePaths::scoped(QStringLiteral("transactions")).add(data));
    };
    addBill(stockInTime.addSecs(-3600), 4); // before the stock-in: already in its figure

    QList<CatalogItem> catalog = runTask(m_repository.loadCatalog());
    ASSERT_EQ(catalog.size(), 1);
    InventoryReportsRepository::StockIn details;
    details.stockDate = stockInTime;
    // Starts from zero, so the answer is 10 and not 6: the 4 sold earlier are not taken off.
    EXPECT_EQ(runTask(m_repository.addStockIn(catalog[0], 10, details)), 10.0);

    addBill(stockInTime.addSecs(3600), 3);
    runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements"))
                .add({{QStringLiteral("menuItemKey"), Value("c1|tea")},
                      {QStringLiteral("movementType"), Value("wastage")},
                      {QStringLiteral("quantity"), Value(qint64(1))},
                      {QStringLiteral("createdAt"),
                       Value(docstore::Timestamp::fromDateTime(stockInTime.addSecs(7200)))}}));

    catalog = runTask(m_repository.loadCatalog());
    // 10 − 3 − 1 = 6.
    EXPECT_EQ(catalog[0].currentStock, 6.0);
    const ExportDateRange day{QDateTime(stockInTime.date(), QTime(0, 0)),
                              QDateTime(stockInTime.date(), QTime(23, 59, 59, 999))};
    const QList<inventory::CurrentStockRow> rows = runTask(m_repository.loadCurrentStock(day, {}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].current, 6.0);
    // Usage covers the whole day, 4 before the stock-in and 3 after it, although only the 3
    // lowered the stock.
    EXPECT_EQ(rows[0].used, 7.0);
    EXPECT_EQ(rows[0].opening, 4.0); // worked back from the stock now: 6 − 10 + 7 + 1

    // Ranges before and after the stock-in see their own movements and the same stock now
    // (the first is read apart from what lowers the stock, the second together with it).
    struct Case {
        ExportDateRange range;
        double used, wastage, stockIn;
    };
    // The first range ends one millisecond before the stock-in and the second begins one after it,
    // so neither contains it and stockIn is 0 in both. The third lies before all activity.
    const QList<Case> cases{
        {{day.from, stockInTime.addMSecs(-1)}, 4, 0, 0},
        {{stockInTime.addMSecs(1), day.to}, 3, 1, 0},
        {{day.from.addDays(-3), day.from.addDays(-2)}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.label().toStdString() + " " +
                     c.range.from.toString(Qt::ISODateWithMs).toStdString());
        const QList<inventory::CurrentStockRow> part =
            runTask(m_repository.loadCurrentStock(c.range, {}));
        ASSERT_EQ(part.size(), 1);
        EXPECT_EQ(part[0].current, 6.0);
        EXPECT_EQ(part[0].used, c.used);
        EXPECT_EQ(part[0].wastage, c.wastage);
        EXPECT_EQ(part[0].stockIn, c.stockIn);
    }

    // The next stock-in adds to the stock now, even from a copy that still says 10.
    catalog[0].currentStock = 10;
    // The clock moves to 17:07, past the sale and the wastage, while the stock date in details
    // stays at 14:07.
    m_clock->advanceSeconds(3 * 3600);
    EXPECT_EQ(runTask(m_repository.addStockIn(catalog[0], 5, details)), 11.0);
    // Still 11 when read again: the 3 sold and 1 wasted are already in the 6 that the stock-in
    // built on. Taking them off a second time would give 7.
    EXPECT_EQ(runTask(m_repository.loadCatalog())[0].currentStock, 11.0);
}

// The opening figure is the stock at the range's start, also for a range long past: the stock
// now worked back over the range and everything after it. Worked by hand: 3 at the start of
// March; +10 on 5 March, −3 sold on 15 March, −1 wasted on 20 March (9 on 1 April); −1 sold on
// 5 April, +12 on 10 April (the stored 20), −2 adjusted on 12 April, −4 sold on 15 April: 14 now.
TEST_F(InventoryRepositoryTest, OpeningOfAPastRangeCountsWhatCameAfterIt) {
    // Now lies after every movement of the test, so the May range below is wholly in the future.
    m_clock->setNow(QDateTime(QDate(2024, 4, 20), QTime(12, 0)));
    cacheMenu({cached("Drinks", "c1", "tea", "Tea")});
    const auto at = [](int month, int day) {
        return Value(
            docstore::Timestamp::fromDateTime(QDateTime(QDate(2024, month, day), QTime(9, 0))));
    };
    // The updatedAt of 10 April marks the point from which movements lower the stored 20. The
    // stock-in of 12 at that same instant is part of the 20 and must not be added again.
    storeItem(QStringLiteral("c1__tea"), {{QStringLiteral("menuItemKey"), Value("c1|tea")},
                                          {QStringLiteral("currentStock"), Value(qint64(20))},
                                          {QStringLiteral("updatedAt"), at(4, 10)}});
    // Wastage is stored as a positive quantity that lowers the stock, but an adjustment carries
    // its own sign, so −2 means two fewer.
    const auto move = [&](const char* type, qint64 quantity, const Value& when) {
        runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements"))
                    .add({{QStringLiteral("menuItemKey"), Value("c1|tea")},
                          {QStringLiteral("movementType"), Value(QString::fromLatin1(type))},
                          {QStringLiteral("quantity"), Value(quantity)},
                          {QStringLiteral("createdAt"), when}}));
    };
    move("stock_in", 10, at(3, 5));
    move("wastage", 1, at(3, 20));
    move("stock_in", 12, at(4, 10));
    move("adjustment", -2, at(4, 12));
    const auto sell = [&](qint64 qty, const Value& when) {
        Bill b;
        BillLine l;
        l.name = QStringLiteral("TEA");
        l.qty = qty;
        b.items = {l};
        Map data = b.encode();
        data.insert(QStringLiteral("createdAt"), when);
        runTask(FirestorePaths::scoped(QStringLiteral("transactions")).add(data));
    };
    sell(3, at(3, 15));
    sell(1, at(4, 5));
    sell(4, at(4, 15));

    // The range runs to the last millisecond of the month's last day, found by stepping a month
    // ahead and one day back, which also suits the 29 days of February 2024.
    const auto month = [](int m) {
        const QDate first(2024, m, 1);
        return ExportDateRange{QDateTime(first, QTime(0, 0)),
                               QDateTime(first.addMonths(1).addDays(-1), QTime(23, 59, 59, 999))};
    };
    struct Case {
        int month;
        double opening, stockIn, used, wastage, adjustment;
    };
    // Each row must add up. April: 9 + 12 − 5 − 2 = 14, with 1 and 4 sold. February, before
    // everything, works back to 14 − 22 + 8 + 1 + 2 = 3, and May, after everything, opens at the
    // present 14.
    const QList<Case> cases{
        {2, 3, 0, 0, 0, 0},
        {3, 3, 10, 3, 1, 0}, // not 8: 14 − 10 + 3 + 1
        {4, 9, 12, 5, 0, -2},
        {5, 14, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month);
        const QList<inventory::CurrentStockRow> rows =
            runTask(m_repository.loadCurrentStock(month(c.month), {}));
        ASSERT_EQ(rows.size(), 1);
        // The current figure is the stock now, whichever month is asked for.
        EXPECT_EQ(rows[0].current, 14.0);
        EXPECT_EQ(rows[0].opening, c.opening);
        EXPECT_EQ(rows[0].stockIn, c.stockIn);
        EXPECT_EQ(rows[0].used, c.used);
        EXPECT_EQ(rows[0].wastage, c.wastage);
        EXPECT_EQ(rows[0].adjustment, c.adjustment);
    }
}

// Stored movements fall on even minutes, 0 to 118, and sales on odd ones, 1 to 117, so the two
// kinds interleave and no two records share a time. Together they are 90, more than one page of 50
// holds.
TEST_F(InventoryRepositoryTest, MovementPagesMergeStoredAndDerivedByTime) {
    cacheMenu({cached("Drinks", "c1", "tea", "Tea")});
    const QDateTime day(QDate(2024, 5, 5), QTime(0, 0));
    const ExportDateRange range{day, QDateTime(QDate(2024, 5, 5), QTime(23, 59, 59, 999))};
    const auto at = [&](int minute) {
        return Value(docstore::Timestamp::fromDateTime(day.addSecs(60 * minute)));
    };
    for (int i = 0; i < 60; ++i) {
        runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements"))
                    .add({{QStringLiteral("menuItemKey"), Value("c1|tea")},
                          {QStringLiteral("categoryName"), Value("Drinks")},
                          {QStringLiteral("movementType"), Value("stock_in")},
                          {QStringLiteral("quantity"), Value(qint64(1))},
                          {QStringLiteral("createdAt"), at(2 * i)}}));
    }
    for (int i = 0; i < 30; ++i) {
        Bill b;
        BillLine l;
        l.name = QStringLiteral("Tea");
        l.qty = 1;
        b.items = {l};
        Map data = b.encode();
        data.insert(QStringLiteral("createdAt"), at(4 * i + 1));
        runTask(FirestorePaths::scoped(QStringLiteral("transactions")).add(data));
    }
    // Every page, each record once, newest first. Handing the first page's sales back gives the
    // same pages without reading the bills again: they are deleted after the first page.
    const auto walk = [&](bool handBack) {
        QList<QStringList> ids;
        QSet<QString> seen;
        std::optional<QString> cursor;
        std::shared_ptr<const QList<inventory::MovementRecord>> sales;
        // Starting at the largest value lets the first record pass. The variable lives outside the
        // page loop, so the order is checked across page breaks as well as within a page.
        qint64 previousMs = std::numeric_limits<qint64>::max();
        // The limit of ten pages ends the walk if hasMore never turns false; the count of 90 would
        // then show what went wrong.
        for (bool more = true; more && ids.size() < 10;) {
            const inventory::PaginatedMovements page = runTask(m_repository.loadStockMovements(
                {}, std::nullopt, range, cursor, handBack ? sales : nullptr));
            EXPECT_LE(page.records.size(), InventoryReportsRepository::kMovementPageSize);
            ids.append(QStringList());
            for (const inventory::MovementRecord& record : page.records) {
                EXPECT_FALSE(seen.contains(record.id)) << record.id.toStdString();
                seen.insert(record.id);
                ids.last().append(record.id);
                EXPECT_LE(record.createdAt->toMSecsSinceEpoch(), previousMs);
                previousMs = record.createdAt->toMSecsSinceEpoch();
            }
            if (ids.size() == 1) {
                EXPECT_TRUE(page.hasMore);
                if (handBack) {
                    const docstore::QuerySnapshot bills =
                        runTask(FirestorePaths::scoped(QStringLiteral("transactions")).get());
                    for (const docstore::DocumentSnapshot& bill : bills.docs()) {
                        runTask(bill.reference().remove());
                    }
                }
            }
            more = page.hasMore;
            cursor = page.cursor;
            sales = page.sales;
        }
        EXPECT_EQ(seen.size(), 90);
        return ids;
    };
    // The walk that reads the bills afresh has to come first, because the other one deletes them.
    const QList<QStringList> readAfresh = walk(false);
    EXPECT_GE(readAfresh.size(), 2);
    // The ids are kept page by page, so this compares where the pages break as well as the records
    // and their order.
    EXPECT_EQ(walk(true), readAfresh);

    // A filter works on the page read: it can come back empty with more to come.
    const inventory::PaginatedMovements wastage =
        runTask(m_repository.loadStockMovements({}, inventory::MovementType::wastage, range, {}));
    EXPECT_TRUE(wastage.records.isEmpty());
    EXPECT_TRUE(wastage.hasMore);
}

TEST_F(InventoryRepositoryTest, ReportsReadEveryPageOfTheRange) {
    cacheMenu({cached("Drinks", "c1", "tea", "Tea")});
    // This document has no updatedAt, and the day's sales and wastage do not lower its 500, as the
    // dashboard's inventory value shows at the end.
    storeItem(QStringLiteral("c1__tea"), {{QStringLiteral("menuItemKey"), Value("c1|tea")},
                                          {QStringLiteral("currentStock"), Value(qint64(500))},
                                          {QStringLiteral("costPerUnit"), Value(qint64(20))}});
    const QDateTime day(QDate(2024, 5, 5), QTime(0, 0));
    const ExportDateRange range{day, QDateTime(QDate(2024, 5, 5), QTime(23, 59, 59, 999))};
    const auto at = [&](int minute) {
        return Value(docstore::Timestamp::fromDateTime(day.addSecs(60 * minute)));
    };
    // Exactly one full page of bills, then one just after the range.
    for (int i = 0; i < InventoryReportsRepository::kBillPageSize; ++i) {
        Bill b;
        BillLine l;
        l.name = QStringLiteral("tea ");
        l.qty = 1;
        l.price = 10;
        l.total = 10;
        b.items = {l};
        Map data = b.encode();
        data.insert(QStringLiteral("createdAt"), at(i));
        runTask(FirestorePaths::scoped(QStringLiteral("transactions")).add(data));
    }
    // One millisecond past the end is enough to be left out, so loadBills has to return 200 and
    // not 201.
    Map late = Bill().encode();
    late.insert(QStringLiteral("createdAt"),
                Value(docstore::Timestamp::fromDateTime(range.to.addMSecs(1))));
    runTask(FirestorePaths::scoped(QStringLiteral("transactions")).add(late));
    // 60 stored movements: wastage of 1 each without a price.
    for (int i = 0; i < 60; ++i) {
        runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements"))
                    .add({{QStringLiteral("menuItemKey"), Value("c1|tea")},
                          {QStringLiteral("itemName"), Value("Tea")},
                          {QStringLiteral("categoryName"), Value("Drinks")},
                          {QStringLiteral("movementType"), Value("wastage")},
                          {QStringLiteral("quantity"), Value(qint64(1))},
                          {QStringLiteral("createdAt"), at(i)}}));
    }
    runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements"))
                .add({{QStringLiteral("menuItemKey"), Value("c1|tea")},
                      {QStringLiteral("movementType"), Value("stock_in")},
                      {QStringLiteral("quantity"), Value(qint64(7))}})); // no date: never read

    EXPECT_EQ(runTask(m_repository.loadBills(range)).size(), 200);
    // 60 and not 61: the undated stock-in belongs to no range, and for the same reason the stock
    // row below shows a stockIn of 0 and not 7.
    EXPECT_EQ(runTask(m_repository.loadMovementsInRange(range)).size(), 60);

    const QList<inventory::CurrentStockRow> stock =
        runTask(m_repository.loadCurrentStock(range, {}));
    ASSERT_EQ(stock.size(), 1);
    EXPECT_EQ(stock[0].used, 200.0);
    EXPECT_EQ(stock[0].wastage, 60.0);
    EXPECT_EQ(stock[0].stockIn, 0.0);

    const QList<inventory::ItemConsumptionRow> consumed = runTask(m_repository.loadItemConsumption(
        range, inventory::ConsumptionSortOption::highestConsumption, {}));
    ASSERT_EQ(consumed.size(), 1);
    EXPECT_EQ(consumed[0].quantity, 200.0);
    // 200 lines at 10 each.
    EXPECT_EQ(consumed[0].revenue, 2000.0);

    const QList<inventory::MovementRecord> wasted =
        runTask(m_repository.loadWastageReport(range, {}));
    ASSERT_EQ(wasted.size(), 60);
    // The movement has no price of its own, so its quantity of 1 is valued at the item's cost of
    // 20.
    EXPECT_EQ(wasted[0].totalCost(), 20.0);

    const inventory::DashboardData data = runTask(m_repository.loadDashboard(range));
    // Sales only: the 60 wasted are not part of stockOut and appear as a cost instead, 60 × 20 =
    // 1200.
    EXPECT_EQ(data.stockOut, 200.0);
    EXPECT_EQ(data.wastageCost, 1200.0);
    // 500 × 20, the stored stock at its stored cost.
    EXPECT_EQ(data.inventoryValue, 10000.0);
}

// Bills of a range read in pages come back once each and oldest first, however they cluster:
// a burst of more than two pages at one instant, weeks without a bill, both ends of the range.
TEST_F(InventoryRepositoryTest, BillsOfALongRangeComeBackOnceEachInOrder) {
    const ExportDateRange range{QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999))};
    // The first two times sit exactly on the ends of the range and belong to it; the other two
    // miss it by a millisecond on either side.
    QList<QDateTime> times{range.from, range.to, range.from.addMSecs(-1), range.to.addMSecs(1)};
    const QDateTime rush(QDate(2024, 2, 14), QTime(20, 0));
    // 450 bills at one instant fill more than two pages of 200. A page that continued from the
    // time alone would either skip the rest of the burst or read part of it again.
    for (int i = 0; i < 450; ++i) {
        times.append(rush);
    }
    // Ten days, nine apart, with 30 bills each. The extra 7 seconds keep them off the start of the
    // range. With the burst and the two ends, 752 bills are in range.
    for (int day = 0; day < 90; day += 9) {
        for (int i = 0; i < 30; ++i) {
            times.append(range.from.addDays(day).addSecs(300 * i + 7));
        }
    }
    auto batch = docstore::Firestore::instance().batch();
    QStringList inRange;
    for (int i = 0; i < times.size(); ++i) {
        // Padding to four digits gives ids such as b0007 of equal length, so their text order
        // equals their numeric order.
        const QString id = QStringLiteral("b%1").arg(i, 4, 10, QChar(u'0'));
        Map data = Bill().encode();
        data.insert(QStringLiteral("createdAt"),
                    Value(docstore::Timestamp::fromDateTime(times[i])));
        batch.set(FirestorePaths::scopedDoc(QStringLiteral("transactions"), id), data);
        // Both ends are inclusive here, which is the rule loadBills is held to.
        if (times[i] >= range.from && times[i] <= range.to) {
            inRange.append(id);
        }
    }
    runTask(batch.commit());

    const QList<Bill> bills = runTask(m_repository.loadBills(range));
    QStringList ids;
    for (const Bill& b : bills) {
        ids.append(b.id);
    }
    // A set drops duplicates, so it comes out smaller than the list if a bill was returned twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "a bill read twice";
    QStringList expected = inRange;
    std::sort(expected.begin(), expected.end());
    QStringList sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // Both lists are sorted first, so this finds missing or extra bills without demanding an order
    // among the 450 that share one time.
    EXPECT_EQ(sorted, expected);
    // Comparing with < accepts equal neighbours, so only a bill older than the one before it fails
    // the check.
    EXPECT_TRUE(std::is_sorted(bills.begin(), bills.end(), [](const Bill& a, const Bill& b) {
        return a.createdAt->toDateTime() < b.createdAt->toDateTime();
    }));
}

} // namespace
} // namespace velmora
