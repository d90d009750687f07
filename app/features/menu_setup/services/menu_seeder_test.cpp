/*
 * Tests the preset import and, on its own, the payload made for each price form. Full imports are
 * judged by their log lines, the counts of stored documents and the menu revision, first into an
 * empty menu and then over the first copy. For failures the environment's store is wrapped in one
 * that lets a set number of commits through and then refuses all but the revision raise; a second
 * switch refuses the raise as well. Counting reads use env.db(), so they see the stored data
 * whichever instance the import was given.
 */
#include "app/features/menu_setup/services/menu_seeder.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/testing/core_test_environment.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using velmora::testing::runTask;

// A store that refuses every commit after a number of them, like a connection that drops
// half way through an import.
class FailingCommitsStore : public docstore::Store {
public:
    explicit FailingCommitsStore(std::shared_ptr<docstore::Store> inner)
        : m_inner(std::move(inner)) {}

    // Goes down by one with each commit let through and stays at 0 once there. A negative value is
    // not counted down, so it does not reach 0.
    int commitsLeft = -1; // -1: never fail
    // Refuses the revision raise too, which commitsLeft lets pass.
    bool failEverything = false;

    // Reads pass straight through, so a run can still list the old menu while its commits are
    // refused.
    QCoro::Task<std::optional<docstore::StoredDocument>>
    getDocument(docstore::ResourcePath path, docstore::Source source) override {
        return m_inner->getDocument(std::move(path), source);
    }
    QCoro::Task<QList<docstore::StoredDocument>> runQuery(docstore::QuerySpec query,
                                                          docstore::Source source) override {
        return m_inner->runQuery(std::move(query), source);
    }
    QCoro::Task<docstore::CommitResult> commit(QList<docstore::Write> writes) override {
        // At 0 the raise alone still gets through, which lets a test see whether the seeder sends
        // it after its other writes were refused.
        if (commitsLeft == 0 && !isRevisionRaise(writes)) {
            throw docstore::StoreError(docstore::StoreErrorCode::unavailable, "Connection lost");
        }
        if (failEverything) {
            throw docstore::StoreError(docstore::StoreErrorCode::unavailable, "Connection lost");
        }
        if (commitsLeft > 0) {
            --commitsLeft;
        }
        return m_inner->commit(std::move(writes));
    }
    docstore::ListenerId listen(docstore::ListenTarget target, docstore::ViewCallback onSnapshot,
                                docstore::ErrorCallback onError) override {
        return m_inner->listen(std::move(target), std::move(onSnapshot), std::move(onError));
    }
    void unlisten(docstore::ListenerId id) override { m_inner->unlisten(id); }

private:
    // A raise is known by its shape: one single write to a document named "_meta". A batch that
    // carries other writes beside it does not count as one. The size is tested first, so an empty
    // list is not indexed.
    static bool isRevisionRaise(const QList<docstore::Write>& writes) {
        return writes.size() == 1 && writes[0].path.lastSegment() == QLatin1String("_meta");
    }
    std::shared_ptr<docstore::Store> m_inner;
};

class MenuSeederTest : public ::testing::Test {
protected:
    // Must match the fixed path in categoryCount, or the import and the count would look at
    // different restaurants.
    MenuSeederTest() { env.session().selectedRestaurantId = QStringLiteral("r1"); }

    // Runs an import to its end and gives its log lines. The counters callback is left empty,
    // which the seeder has to accept.
    QStringList seed(const PresetMenu& preset) {
        QStringList log;
        runTask(MenuSeeder::run(preset, {[&log](const QString& line) { log << line; }, {}}));
        return log;
    }
    // The revision document shares the collection with the categories, so it is left out of the
    // count.
    int categoryCount() {
        int count = 0;
        const auto menus = runTask(env.db().collection("restaurants/r1/menus").get());
        for (const auto& doc : menus.docs()) {
            count += MenuRevision::isMetaDoc(doc.id()) ? 0 : 1;
        }
        return count;
    }
    // Counts over all "items" collections, so items left behind under a deleted category would
    // show up as well.
    int itemCount() { return runTask(env.db().collectionGroup("items").get()).size(); }
    qint64 revision() { return runTask(MenuRevision::readRemoteRevision()); }

    velmora::testing::CoreTestEnvironment env;
};

TEST_F(MenuSeederTest, ImportsAPresetIntoAnEmptyMenuAndReimportsOneCopy) {
    // A counter that already stands at 4 shows that the import adds to it: 5 after the first run
    // and 6 after the second.
    env.setDoc("restaurants/r1/menus/_meta", {{"menuRevision", 4}});
    const PresetMenu& brisolet = *presetMenuById("brisolet");
    const QStringList log = seed(brisolet);
    // Guards the indexed reads below.
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log[0], "Deleting existing menu...");
    // The collection already holds the revision document, yet the count is 0 because that one is
    // skipped.
    EXPECT_EQ(log[1], "Cleared 0 old categories.");
    EXPECT_EQ(log[2], "[0] Soups");
    EXPECT_EQ(log[3], "    • Tomato Soup");
    EXPECT_EQ(log.last(), "Done! 19 categories, 155 items imported from Brisolet Menu.");
    EXPECT_EQ(categoryCount(), 19);
    EXPECT_EQ(itemCount(), 155);
    EXPECT_EQ(revision(), 5) << "one raise at the end, on top of the stored counter";

    const QStringList again = seed(brisolet);
    EXPECT_EQ(again[1], "Cleared 19 old categories.");
    EXPECT_EQ(categoryCount(), 19);
    // Still 155 and not 310: the old items were removed along with their categories.
    EXPECT_EQ(itemCount(), 155);
    EXPECT_EQ(revision(), 6);
}

TEST_F(MenuSeederTest, ItemPayloadOfEachPresetForm) {
    // The values stand for name, price, half price, full price, variants and includes, in that
    // order.
    PresetItem platter{"Platter", 520.0, {}, {}, {}, "  Tikka, kabab  "};
    Map data = presetItemPayload(platter, 3);
    EXPECT_EQ(data.value("sortOrder"), Value(3));
    EXPECT_EQ(data.value("price"), Value(520.0));
    EXPECT_EQ(data.value("includes"), Value("Tikka, kabab"));
    // The time is filled in by the store on commit, so only the kind of value can be checked here.
    EXPECT_TRUE(data.value("createdAt").isTransform());
    EXPECT_FALSE(data.contains("priceType"));
    EXPECT_FALSE(data.contains("inStock"));

    // The half price becomes the price, and an includes text of one blank is trimmed to nothing
    // and left out.
    PresetItem halfFull{"Dal", {}, 90.0, 160.0, {}, " "};
    data = presetItemPayload(halfFull, 0);
    EXPECT_EQ(data.value("price"), Value(90.0));
    EXPECT_EQ(data.value("fullPrice"), Value(160.0));
    EXPECT_FALSE(data.contains("includes"));

    // The first variant has no label and is dropped, so the price has to be 110 from "Fried" and
    // not 10.
    PresetItem variants{"Momos", {}, {}, {}, {{"", 10.0}, {"Fried", 110.0}}, {}};
    data = presetItemPayload(variants, 0);
    ASSERT_EQ(data.value("variants").toArray().size(), 1);
    EXPECT_EQ(data.value("variants").toArray()[0]["name"], Value("Momos (Fried)"));
    EXPECT_EQ(data.value("price"), Value(110.0));

    // With its only variant dropped the item keeps its own price of 50, not the variant's 70.
    PresetItem blankLabels{"Lassi", 50.0, {}, {}, {{"", 70.0}}, {}};
    data = presetItemPayload(blankLabels, 0);
    EXPECT_FALSE(data.contains("variants"));
    EXPECT_EQ(data.value("price"), Value(50.0));

    EXPECT_EQ(presetItemPayload(PresetItem{"Today's Special"}, 0).value("price"), Value(0.0));
}

TEST_F(MenuSeederTest, AFailedImportStillRaisesTheRevision) {
    // A complete menu has to be stored first, so that the failing run has something to delete.
    seed(*presetMenuById("brisoletFernhill"));
    const qint64 before = revision();
    // Wraps the environment's own store, so the deletions that get through change the same data
    // that the helpers read.
    auto failing = std::make_shared<FailingCommitsStore>(env.db().store());
    docstore::Firestore::setInstance(failing);
    failing->commitsLeft = 30; // the old menu is partly deleted when the connection drops
    QStringList log;
    EXPECT_THROW(runTask(MenuSeeder::run(*presetMenuById("tavorine"),
                                         {[&log](const QString& line) { log << line; }, {}})),
                 docstore::StoreError);
    EXPECT_FALSE(log.isEmpty());
    // The closing line is missing, so the error came before the import was complete.
    EXPECT_NE(log.last().left(5), "Done!");
    // Just one raise: the usual one after the last item was not reached, so this is the one made
    // after the failure.
    EXPECT_EQ(revision(), before + 1) << "other devices must drop the half-deleted menu";

    // Re-running the import starts over and ends with exactly the preset.
    docstore::Firestore::setInstance(env.db().store());
    // Exact counts show that the rest of the half-deleted menu was cleared before the new one was
    // written.
    const QStringList again = seed(*presetMenuById("tavorine"));
    EXPECT_EQ(again.last(), "Done! 26 categories, 175 items imported from Tavorine Menu.");
    EXPECT_EQ(categoryCount(), 26);
    EXPECT_EQ(itemCount(), 175);

    // When even the raise cannot be written, the import's own failure is what reaches the caller.
    failing->failEverything = true;
    docstore::Firestore::setInstance(failing);
    EXPECT_THROW(runTask(MenuSeeder::run(*presetMenuById("tavorine"), {})), docstore::StoreError);
}

} // namespace
} // namespace velmora
