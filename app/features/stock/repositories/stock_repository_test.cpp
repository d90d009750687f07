/*
 * Checks the stock repository, the automatic restock service and the stock controller against a
 * real embedded store. Seed helpers write category and item documents. The tests then act through
 * the repository or controller and read back either the stored documents or the lists that a watch
 * delivers. Writes and listener callbacks are asynchronous, so tasks go through runTask and list
 * changes through waitUntil. The signed-in profile names restaurant r1, and the seed paths use the
 * same id, so both sides meet in one menu.
 */
#include "app/features/stock/controllers/stock_controller.h"
#include "app/features/stock/repositories/stock_repository.h"

#include "app/core/services/menu_sync_auto_stock_restock_service.h"
#include "app/core/testing/core_test_environment.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using testing::runTask;
using testing::waitUntil;

// A staff member of restaurant r1 over a real embedded store.
class StockTest : public ::testing::Test {
protected:
    // The profile is set before any test body runs, so the restaurant is already known when the
    // first repository call is made.
    StockTest() {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = QStringLiteral("Staff");
        profile.restaurantId = QStringLiteral("r1");
        env.session().profile.set(profile);
    }

    // Items live in a collection below this document, so a test seeds the category first and then
    // its items with the same id.
    void category(const QString& id, const QString& name, int sortOrder) {
        env.setDoc(QStringLiteral("restaurants/r1/menus/") + id,
                   {{"name", name}, {"sortOrder", sortOrder}});
    }
    void item(const QString& category, const QString& id, Map fields) {
        env.setDoc(QStringLiteral("restaurants/r1/menus/%1/items/%2").arg(category, id), fields);
    }
    // Reads the raw document, past the repository, so assertions see the exact fields a write left
    // or removed.
    Map stored(const QString& category, const QString& id) {
        return env.getDoc(QStringLiteral("restaurants/r1/menus/%1/items/%2").arg(category, id));
    }
    // The counter sits in `_meta`, beside the category documents in `menus`. Raising it therefore
    // also changes the collection that the category watch reads.
    qint64 revision() {
        return env.getDoc(QStringLiteral("restaurants/r1/menus/_meta"))
            .value("menuRevision")
            .toInt();
    }
    // The first list of a fresh watch.
    QList<MenuStockEntry> firstList() {
        // Declared before the watch so that it outlives the handle whose callback writes to it. If
        // no list comes in time, the check fails without stopping the test and an empty list is
        // returned, which is why callers assert the size before indexing.
        std::optional<QList<MenuStockEntry>> list;
        auto watch = repository.watchMenuStock([&](const auto& entries) { list = entries; }, {});
        EXPECT_TRUE(waitUntil([&] { return list.has_value(); }));
        return list.value_or(QList<MenuStockEntry>());
    }

    // A fixed day and a whole hour make stored times compare exactly after the trip through
    // Timestamp.
    static QDateTime at(int hour) { return QDateTime(QDate(2026, 3, 9), QTime(hour, 0)); }

    // Must stay above the repository: members are built in this order and destroyed in reverse, so
    // the environment is there for the repository's whole life.
    testing::CoreTestEnvironment env;
    StockRepository repository;
};

// Six item documents become five entries: the two Dal documents merge into one by their name
// suffix, while a document with two prices or a variants array stays a single entry with one key.
TEST_F(StockTest, EntriesGroupPortionsAndVariantsAndSumUpTheirStock) {
    category("c1", "Mains", 0);
    // The padded upper-case mode and the later time are deliberate. The merged entry must read the
    // mode as "auto" and take 15:00 from the other half, not 18:00 from here.
    item("c1", "dalHalf",
         {{"name", "Dal (Half)"},
          {"price", 80},
          {"sortOrder", 0},
          {"inStock", false},
          {"stockMode", " AUTO "},
          {"nextStockTime", Timestamp::fromDateTime(at(18))}});
    item("c1", "dalFull",
         {{"name", "Dal (Full)"},
          {"price", 150},
          {"sortOrder", 1},
          {"inStock", false},
          {"stockMode", "auto"},
          {"nextStockTime", Timestamp::fromDateTime(at(15))}});
    item("c1", "biryani",
         {{"name", "Biryani"}, {"halfPrice", 120}, {"fullPrice", 220}, {"sortOrder", 2}});
    item("c1", "thali",
         {{"name", "Thali"},
          {"sortOrder", 3},
          {"variants", Array{Map{{"label", "Veg"}, {"price", 150}},
                             Map{{"label", "Non-veg"}, {"price", 200}}}}});
    item("c1", "naan",
         {{"name", "Naan"}, {"sortOrder", 4}, {"inStock", false}, {"stockMode", "Auto"}});
    item("c1", "raita",
         {{"name", "Raita"}, {"sortOrder", 5}, {"inStock", "no"}, {"stockMode", "weekly"}});
    // A category without items must add no entry, so the expected size stays at five.
    category("c2", "Empty", 1);

    const QList<MenuStockEntry> entries = firstList();
    ASSERT_EQ(entries.size(), 5);
    const MenuStockEntry& dal = entries[0];
    EXPECT_EQ(dal.displayName, "Dal");
    // The full portion comes first although the half has the lower sortOrder. The order matters
    // because the entry's key is these targets joined with "~".
    EXPECT_EQ(dal.targetKeys, (QStringList{"c1|dalFull", "c1|dalHalf"}));
    EXPECT_EQ(dal.key(), "c1|dalFull~c1|dalHalf");
    EXPECT_TRUE(dal.hasVariants);
    EXPECT_FALSE(dal.inStock);
    EXPECT_EQ(dal.stockMode, "auto");
    EXPECT_EQ(dal.nextStockTime, at(15)); // the earlier of the two
    EXPECT_TRUE(dal.isAutoOut());
    EXPECT_EQ(dal.categoryName, "Mains");

    struct Expect {
        const char* name;
        QStringList keys;
        bool hasVariants, inStock, autoOut;
        const char* mode;
    };
    // Biryani and Thali have no inStock or stockMode field, so their rows also pin the defaults:
    // in stock and manual.
    const Expect rest[] = {
        {"Biryani", {"c1|biryani"}, true, true, false, "manual"},
        {"Thali", {"c1|thali"}, true, true, false, "manual"},
        // Out in "auto" mode without a time: not an automatic restock.
        {"Naan", {"c1|naan"}, false, false, false, "auto"},
        // Only the boolean false is out of stock; an unknown mode reads as manual.
        {"Raita", {"c1|raita"}, false, true, false, "manual"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rest[i].name);
        // Entry 0 is Dal, checked above, so row 0 of the table belongs to entry 1.
        const MenuStockEntry& e = entries[i + 1];
        EXPECT_EQ(e.displayName, rest[i].name);
        EXPECT_EQ(e.targetKeys, rest[i].keys);
        EXPECT_EQ(e.hasVariants, rest[i].hasVariants);
        EXPECT_EQ(e.inStock, rest[i].inStock);
        EXPECT_EQ(e.isAutoOut(), rest[i].autoOut);
        EXPECT_EQ(e.stockMode, rest[i].mode);
    }
}

TEST_F(StockTest, TheWatchWaitsForEveryCategoryAndFollowsNewOnes) {
    // No categories: one empty list.
    EXPECT_TRUE(firstList().isEmpty());

    for (int c = 0; c < 6; ++c) {
        const QString id = QStringLiteral("c%1").arg(c);
        category(id, QStringLiteral("Category %1").arg(c), c);
        item(id, QStringLiteral("i"), {{"name", QStringLiteral("Item %1").arg(c)}});
    }
    // Keeps every delivery, not just the latest, so a first list with some categories still absent
    // would show up in the size check.
    QList<QList<MenuStockEntry>> lists;
    auto watch = repository.watchMenuStock([&](const auto& entries) { lists.append(entries); }, {});
    ASSERT_TRUE(waitUntil([&] { return !lists.isEmpty(); }));
    // The first list already holds every category, in menu order.
    ASSERT_EQ(lists.first().size(), 6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(lists.first()[c].categoryName, QStringLiteral("Category %1").arg(c));
    }

    // A category added meanwhile, and an item change inside it, reach the open watch.
    category("c9", "Drinks", 9);
    item("c9", "lassi", {{"name", "Lassi"}});
    // The new category alone adds no entry. The size goes from 6 to 7 only once its item has been
    // read as well.
    ASSERT_TRUE(waitUntil([&] { return lists.last().size() == 7; }));
    EXPECT_EQ(lists.last().last().displayName, "Lassi");
    item("c9", "lassi", {{"name", "Sweet Lassi"}});
    ASSERT_TRUE(waitUntil([&] { return lists.last().last().displayName == "Sweet Lassi"; }));

    // A stock write raises the revision (a `menus` snapshot) without re-opening the item queries.
    const auto before = lists.size();
    runTask(repository.markOutManual({"c9|lassi"}));
    ASSERT_TRUE(waitUntil([&] { return !lists.last().last().inStock; }));
    // Leaves time for surplus lists to arrive before the upper bound is checked. Two are allowed:
    // one for the item change and one for the `menus` change.
    testing::spinFor(100);
    EXPECT_LE(lists.size() - before, 2);

    // After the listener cancels nothing more arrives.
    watch.cancel();
    // The write below still reaches the store, so an unchanged count shows that delivery stopped.
    const auto count = lists.size();
    item("c9", "lassi", {{"name", "Lassi"}});
    testing::spinFor(200);
    EXPECT_EQ(lists.size(), count);
}

TEST_F(StockTest, OneBatchWritesEveryTargetWithTheRevisionOrNothing) {
    category("c1", "Mains", 0);
    item("c1", "dalHalf", {{"name", "Dal (Half)"}, {"price", 80}});
    item("c1", "dalFull", {{"name", "Dal (Full)"}, {"price", 150}});
    item("c1", "naan", {{"name", "Naan"}, {"price", 30}});

    // A pair and one of its targets again: each document once, the revision raised once.
    runTask(repository.markOutAuto({"c1|dalFull~c1|dalHalf", "c1|dalHalf", "bad-key"}, at(15)));
    // The `_meta` document did not exist before, so a missing revision counts as 0. The malformed
    // key is skipped and does not fail the batch.
    EXPECT_EQ(revision(), 1);
    for (const char* id : {"dalHalf", "dalFull"}) {
        SCOPED_TRACE(id);
        const Map m = stored("c1", id);
        EXPECT_FALSE(m.value("inStock").toBool());
        EXPECT_EQ(m.value("stockMode").toString(), "auto");
        EXPECT_EQ(m.value("nextStockTime").toDateTime(), at(15));
        EXPECT_EQ(m.value("restaurantId").toString(), "r1");
        // The price survives because the write updates fields and does not replace the document.
        EXPECT_TRUE(m.contains("price"));
    }

    // A missing target fails the whole batch: nothing written, revision unchanged.
    EXPECT_THROW(runTask(repository.markInStock({"c1|dalFull~c1|dalHalf", "c1|gone"})),
                 std::exception);
    // This target exists and was in the failed batch, so it would read true if the batch had been
    // applied in part.
    EXPECT_FALSE(stored("c1", "dalHalf").value("inStock").toBool());
    EXPECT_EQ(revision(), 1);

    runTask(repository.markOutManual({"c1|naan"}));
    EXPECT_EQ(stored("c1", "naan").value("stockMode").toString(), "manual");
    EXPECT_FALSE(stored("c1", "naan").contains("nextStockTime"));
    runTask(repository.markInStock({"c1|dalFull~c1|dalHalf"}));
    EXPECT_TRUE(stored("c1", "dalHalf").value("inStock").toBool());
    EXPECT_FALSE(stored("c1", "dalFull").contains("nextStockTime"));
    // One raise for each successful call: automatic out, manual out, back in stock. The failed
    // call added none.
    EXPECT_EQ(revision(), 3);

    // Nothing to write: no batch, no revision raise.
    runTask(repository.markInStock({}));
    EXPECT_EQ(revision(), 3);
}

TEST_F(StockTest, ADueAutomaticRestockBringsThePairBack) {
    category("c1", "Mains", 0);
    item("c1", "dalHalf", {{"name", "Dal (Half)"}});
    item("c1", "dalFull", {{"name", "Dal (Full)"}});
    // A time already past, as a picked hour of today can be.
    runTask(repository.markOutAuto({"c1|dalFull~c1|dalHalf"},
                                   QDateTime::currentDateTime().addSecs(-60)));
    AutoStockRestockService restock;
    // The result counts documents, not entries, so one Dal pair gives 2.
    EXPECT_EQ(runTask(restock.processDueAutoRestocks()), 2);
    for (const char* id : {"dalHalf", "dalFull"}) {
        const Map m = stored("c1", id);
        EXPECT_TRUE(m.value("inStock").toBool());
        EXPECT_EQ(m.value("stockMode").toString(), "manual");
        EXPECT_FALSE(m.contains("nextStockTime"));
    }
}

TEST_F(StockTest, AnotherDevicesItemEditMeanwhileIsKept) {
    category("c1", "Mains", 0);
    item("c1", "naan", {{"name", "Naan"}, {"price", 30}});
    // A second device on the same store file changes the price while this one marks it out.
    auto other = docstore::LocalStore::open(env.databasePath());
    docstore::Firestore otherDb(other);
    // The task is started here but waited for only after the other device's update, so the two
    // writes overlap.
    auto write = repository.markOutManual({"c1|naan"});
    runTask(
        otherDb.doc(QStringLiteral("restaurants/r1/menus/c1/items/naan")).update({{"price", 35}}));
    runTask(std::move(write));
    // The second store handle's change may become visible here with a delay, so the price is
    // polled. Both edits must survive because they touch different fields.
    ASSERT_TRUE(waitUntil([&] { return stored("c1", "naan").value("price").toInt() == 35; }));
    EXPECT_FALSE(stored("c1", "naan").value("inStock").toBool());
}

TEST_F(StockTest, TheControllerKeepsTheSelectionUntilAnActionSucceeds) {
    category("c1", "Mains", 0);
    item("c1", "naan", {{"name", "Naan"}});
    item("c1", "roti", {{"name", "Roti"}});
    StockController controller(repository);
    const QList<MenuStockEntry> entries = firstList();
    ASSERT_EQ(entries.size(), 2);

    std::vector<bool> updating;
    auto watch = controller.isUpdating.listen([&](bool v) { updating.push_back(v); });
    EXPECT_EQ(runTask(controller.markSelectedInStock()), "Select at least one item.");
    EXPECT_EQ(runTask(controller.markSelectedOutAuto(at(15))), "Select at least one item.");
    // The empty selection is refused before the updating flag is raised. The empty vector also
    // shows that listen does not report the current value on subscribing.
    EXPECT_TRUE(updating.empty());

    // An empty list counts as not all selected, so a select-all box would not appear ticked over
    // nothing.
    EXPECT_FALSE(controller.isAllSelected({}));
    controller.toggleSelection(entries[1].key(), true);
    controller.toggleSelection(entries[0].key(), true);
    controller.toggleSelection(entries[0].key(), true);
    // Selection keeps the order of ticking, Roti before Naan, and the repeated tick adds no
    // duplicate.
    EXPECT_EQ(controller.selectedKeys.value(), (QStringList{"c1|roti", "c1|naan"}));
    EXPECT_TRUE(controller.isAllSelected(entries));
    // A null check state deselects, just as false does.
    controller.toggleSelection(entries[1].key(), std::nullopt);
    EXPECT_FALSE(controller.isAllSelected(entries));
    controller.toggleSelectAll(entries, true);
    // Selecting all yields the order of the list, not the earlier order of ticking.
    EXPECT_EQ(controller.selectedKeys.value(), (QStringList{"c1|naan", "c1|roti"}));

    // A key whose document is gone fails the batch; the selection stays for another try.
    controller.toggleSelection(QStringLiteral("c1|gone"), true);
    const auto failure = runTask(controller.markSelectedOutManual());
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->contains("Exception: "));
    EXPECT_EQ(controller.selectedKeys.value().size(), 3);
    // Exactly one rise and one fall: the flag comes down after a failed batch too, and the two
    // refused calls left no trace.
    EXPECT_EQ(updating, (std::vector<bool>{true, false}));

    controller.toggleSelection(QStringLiteral("c1|gone"), false);
    // Null means success, and only then is the selection cleared.
    EXPECT_EQ(runTask(controller.markSelectedOutManual()), std::nullopt);
    EXPECT_TRUE(controller.selectedKeys.value().isEmpty());
    EXPECT_FALSE(stored("c1", "roti").value("inStock").toBool());
    controller.toggleSelectAll(entries, false);
    EXPECT_TRUE(controller.selectedKeys.value().isEmpty());
}

} // namespace
} // namespace velmora
