/*
 * Runs the menu writer against the store of a test environment and checks both the documents it
 * leaves and the menu revision. The tests prepare data through the writer, read it back by path,
 * and sometimes change documents directly in the store to imitate writes from elsewhere. Such
 * direct changes do not raise the revision, so the expected numbers count writer calls only.
 */
#include "app/features/menu_setup/repositories/menu_catalogue_writer.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/menu_setup/utils/menu_item_form.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using velmora::testing::runTask;

// A new fixture, and with it a new environment, is built for each test, so revisions and sort
// positions start from nothing every time.
class MenuCatalogueWriterTest : public ::testing::Test {
protected:
    // Has to match the restaurant id in menus() below, because the writer takes its paths from the
    // session while the checks spell them out. `env` is a member and so is already built when this
    // body runs.
    MenuCatalogueWriterTest() { env.session().selectedRestaurantId = QStringLiteral("r1"); }

    qint64 revision() { return runTask(MenuRevision::readRemoteRevision()); }
    QString menus() { return QStringLiteral("restaurants/r1/menus"); }
    QString itemPath(const QString& category, const QString& id) {
        return QStringLiteral("%1/%2/items/%3").arg(menus(), category, id);
    }
    // Counts stored documents under the category's path, which works even after the category
    // document itself is gone.
    int itemCount(const QString& category) {
        return runTask(env.db().collection(menus() + "/" + category + "/items").get()).size();
    }
    // Sets no pricing mode and so relies on the form starting out in single mode.
    MenuItemForm single(const QString& name, const QString& price) {
        MenuItemForm form;
        form.name = name;
        form.singlePrice = price;
        return form;
    }

    velmora::testing::CoreTestEnvironment env;
};

TEST_F(MenuCatalogueWriterTest, CategoriesTakeTheNextPositionAndLandWithTheRaise) {
    const QString first = runTask(MenuCatalogueWriter::addCategory("Starters"));
    const QString second = runTask(MenuCatalogueWriter::addCategory("Mains"));
    EXPECT_EQ(env.getDoc(menus() + "/" + first).value("sortOrder"), Value(0));
    const Map mains = env.getDoc(menus() + "/" + second);
    // The revision document already sits in the same collection by now, yet it takes up no
    // position: the second category gets 1, not 2.
    EXPECT_EQ(mains.value("sortOrder"), Value(1));
    EXPECT_EQ(mains.value("name"), Value("Mains"));
    EXPECT_TRUE(mains.value("createdAt").isTimestamp());
    // Two calls, two raises.
    EXPECT_EQ(revision(), 2);
    // Categories and the revision document share a collection, so a generated id must not be taken
    // for the latter.
    EXPECT_FALSE(MenuRevision::isMetaDoc(first));
}

TEST_F(MenuCatalogueWriterTest, DeletingACategoryDeletesItsItemsInTheSameBatch) {
    const QString category = runTask(MenuCatalogueWriter::addCategory("Mains"));
    const QString dal = runTask(
        MenuCatalogueWriter::createMenuItem(category, single("Dal", "90").fieldsForWrite("Dal")));
    // An item out of stock until a time: once its category is gone nothing may find it again.
    runTask(env.db()
                .doc(itemPath(category, dal))
                .update({{"inStock", false}, {"stockMode", "auto"}, {"restaurantId", "r1"}}));
    runTask(
        MenuCatalogueWriter::createMenuItem(category, single("Rice", "60").fieldsForWrite("Rice")));
    // Three writer calls came before, so this is 3; the direct stock update added nothing.
    const qint64 before = revision();
    runTask(MenuCatalogueWriter::deleteCategory(category));
    EXPECT_FALSE(env.exists(menus() + "/" + category));
    EXPECT_EQ(itemCount(category), 0);
    // A collection group query finds items under any parent, so it would also show orphans left
    // beneath the deleted category.
    EXPECT_EQ(runTask(env.db().collectionGroup("items").get()).size(), 0);
    // One raise for the whole batch, although it removes three documents.
    EXPECT_EQ(revision(), before + 1);
    EXPECT_TRUE(env.exists(menus() + "/_meta")) << "the revision document stays";
}

TEST_F(MenuCatalogueWriterTest, CreateUpdateAndDeleteAnItem) {
    const QString category = runTask(MenuCatalogueWriter::addCategory("Mains"));
    MenuItemForm form;
    form.name = "Paneer";
    form.halfPrice = "150";
    form.fullPrice = "250";
    // Chosen after the prices are typed in, and both prices must still reach the stored item.
    form.selectPricingMode(PricingMode::halfFull);
    const QString first =
        runTask(MenuCatalogueWriter::createMenuItem(category, form.fieldsForWrite("Paneer")));
    const QString second = runTask(
        MenuCatalogueWriter::createMenuItem(category, single("Dal", "90").fieldsForWrite("Dal")));
    const Map created = env.getDoc(itemPath(category, first));
    EXPECT_EQ(created.value("sortOrder"), Value(0));
    EXPECT_EQ(created.value("inStock"), Value(true));
    // In half and full mode `price` takes the full price, 250, rather than the half price of 150.
    EXPECT_EQ(created.value("price"), Value(250.0));
    EXPECT_EQ(created.value("priceType"), Value("half_full"));
    EXPECT_EQ(env.getDoc(itemPath(category, second)).value("sortOrder"), Value(1));
    // One category and two items.
    EXPECT_EQ(revision(), 3);

    // An edit in place never changes sortOrder, inStock or createdAt and drops other forms.
    runTask(
        env.db().doc(itemPath(category, first)).update({{"inStock", false}, {"includes", "Naan"}}));
    // The form still holds the texts 150 and 250, so the update has to delete the stored half and
    // full prices rather than just leave them out.
    form.selectPricingMode(PricingMode::single);
    form.singlePrice = "260";
    runTask(
        MenuCatalogueWriter::updateMenuItem(category, first, form.fieldsForUpdate("Paneer Tikka")));
    const Map updated = env.getDoc(itemPath(category, first));
    EXPECT_EQ(updated.value("name"), Value("Paneer Tikka"));
    EXPECT_EQ(updated.value("price"), Value(260.0));
    EXPECT_FALSE(updated.contains("halfPrice"));
    EXPECT_FALSE(updated.contains("fullPrice"));
    EXPECT_FALSE(updated.contains("variants"));
    EXPECT_EQ(updated.value("sortOrder"), created.value("sortOrder"));
    EXPECT_EQ(updated.value("createdAt"), created.value("createdAt"));
    // The direct update set this to false; true here would mean that the edit had reset the stock
    // state as a creation does.
    EXPECT_EQ(updated.value("inStock"), Value(false));
    EXPECT_EQ(updated.value("includes"), Value("Naan"));
    EXPECT_EQ(revision(), 4);

    runTask(MenuCatalogueWriter::deleteMenuItem(category, second));
    EXPECT_FALSE(env.exists(itemPath(category, second)));
    // The edit made it 4 and the deletion 5; the direct update in between is not counted.
    EXPECT_EQ(revision(), 5);
}

TEST_F(MenuCatalogueWriterTest, UpdateOfAnItemDeletedElsewhereFailsWithoutARaise) {
    const QString category = runTask(MenuCatalogueWriter::addCategory("Mains"));
    const QString id = runTask(
        MenuCatalogueWriter::createMenuItem(category, single("Dal", "90").fieldsForWrite("Dal")));
    // Removed behind the writer's back, as another device would do it, and therefore without a
    // raise.
    runTask(env.db().doc(itemPath(category, id)).remove());
    const qint64 before = revision();
    EXPECT_THROW(runTask(MenuCatalogueWriter::updateMenuItem(
                     category, id, single("Dal", "95").fieldsForUpdate("Dal"))),
                 docstore::StoreError);
    // The bump was queued in the same batch as the failed update, so neither may land.
    EXPECT_EQ(revision(), before);
    // A write that created missing documents would have brought the item back with only the edited
    // fields.
    EXPECT_FALSE(env.exists(itemPath(category, id)));
}

TEST_F(MenuCatalogueWriterTest, MovingAnItemIsOneBatch) {
    const QString from = runTask(MenuCatalogueWriter::addCategory("Starters"));
    const QString to = runTask(MenuCatalogueWriter::addCategory("Mains"));
    // Two items in the target take positions 0 and 1, so the moved one must get 2, which differs
    // from its old position 0.
    runTask(MenuCatalogueWriter::createMenuItem(to, single("Dal", "90").fieldsForWrite("Dal")));
    runTask(MenuCatalogueWriter::createMenuItem(to, single("Rice", "60").fieldsForWrite("Rice")));
    MenuItemForm variants;
    variants.name = "Momos";
    variants.selectPricingMode(PricingMode::variants);
    variants.variants = {{"Steamed", "90"}, {"Fried", "110"}};
    const QString id =
        runTask(MenuCatalogueWriter::createMenuItem(from, variants.fieldsForWrite("Momos")));
    const QDateTime next = QDateTime::currentDateTime().addSecs(3600);
    runTask(env.db()
                .doc(itemPath(from, id))
                .update({{"inStock", false},
                         {"stockMode", "auto"},
                         {"nextStockTime", Value(next)},
                         {"restaurantId", "r1"},
                         {"includes", "Chutney"}}));
    // Read after the direct update, so that stored values are later compared with stored values,
    // the stock fields included.
    const Map old = env.getDoc(itemPath(from, id));
    const qint64 before = revision();

    // Filled in as a single price while the stored item has variants, so the move also has to
    // change the pricing form.
    MenuItemForm moved;
    moved.name = "Momos";
    moved.singlePrice = "100";
    const QString newId = runTask(
        MenuCatalogueWriter::moveMenuItem(from, id, to, moved.fieldsForUpdate("Veg Momos")));
    EXPECT_NE(newId, id);
    EXPECT_FALSE(env.exists(itemPath(from, id)));
    EXPECT_EQ(itemCount(from), 0);
    const Map now = env.getDoc(itemPath(to, newId));
    EXPECT_EQ(now.value("name"), Value("Veg Momos"));
    EXPECT_EQ(now.value("sortOrder"), Value(2)) << "placed last in the new category";
    EXPECT_EQ(now.value("price"), Value(100.0));
    EXPECT_EQ(now.value("priceType"), Value("single"));
    EXPECT_FALSE(now.contains("variants"));
    // None of these come from the form, so they must be carried over from the stored document.
    // `inStock` is false here, which tells a move from a creation, where it is set to true.
    for (const char* kept :
         {"createdAt", "inStock", "stockMode", "nextStockTime", "restaurantId", "includes"}) {
        EXPECT_EQ(now.value(kept), old.value(kept)) << kept;
    }
    // Writing the copy and deleting the original count as one change: 5 becomes 6.
    EXPECT_EQ(revision(), before + 1);
}

} // namespace
} // namespace velmora
