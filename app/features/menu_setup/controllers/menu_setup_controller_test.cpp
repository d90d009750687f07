/*
 * Tests the controller against the test document store, both its live lists and its writes.
 * Changes made through the controller or straight in the store must reach the lists by way of the
 * listeners, so the tests wait for a condition before they compare. The save test reads the store
 * directly, because it opens no listeners.
 */
#include "app/features/menu_setup/controllers/menu_setup_controller.h"

#include "app/core/services/menu_cache_item.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/testing/core_test_environment.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Value;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

class MenuSetupControllerTest : public ::testing::Test {
protected:
    // The restaurant is selected before any controller exists, and it matches the r1 in the
    // menus() path.
    MenuSetupControllerTest() { env.session().selectedRestaurantId = QStringLiteral("r1"); }

    QString menus() { return QStringLiteral("restaurants/r1/menus"); }
    static QStringList names(const QList<docstore::DocumentSnapshot>& docs) {
        QStringList list;
        for (const auto& doc : docs) {
            list.append(menuValueText(doc.get("name")));
        }
        return list;
    }
    qint64 revision() { return runTask(MenuRevision::readRemoteRevision()); }

    velmora::testing::CoreTestEnvironment env;
};

TEST_F(MenuSetupControllerTest, KeepsTheCategoriesAndTheWatchedItemsCurrent) {
    MenuSetupController controller(QStringLiteral("test"));
    int categoryChanges = 0;
    const ui::Subscription counting =
        controller.categoriesChanged().listen([&] { ++categoryChanges; });
    controller.watchCategories();
    // The list is empty both before and after this first snapshot, so only the flag shows that it
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return controller.hasCategorySnapshot(); }));
    EXPECT_TRUE(controller.categories().isEmpty());

    const QString mains = runTask(controller.addCategory("Mains"));
    const QString drinks = runTask(controller.addCategory("Drinks"));
    // Written without a name to cover the missing field; its sort order of 9 puts it after the two
    // added categories.
    env.setDoc(menus() + "/unnamed", {{"sortOrder", 9}});
    ASSERT_TRUE(waitUntil([&] { return controller.categories().size() == 3; }));
    EXPECT_EQ(names(controller.categories()), (QStringList{"Mains", "Drinks", ""}));
    EXPECT_EQ(controller.categoryName(drinks), "Drinks");
    EXPECT_EQ(controller.categoryName("unnamed"), std::nullopt);
    EXPECT_EQ(controller.categoryName("nope"), std::nullopt);
    EXPECT_GT(categoryChanges, 0);

    QStringList changedCategories;
    const ui::Subscription items =
        controller.itemsChanged().listen([&](const QString& id) { changedCategories.append(id); });
    EXPECT_EQ(controller.items(mains), std::nullopt) << "not watched";
    controller.watchItemsOf({mains});
    // Dal is written first but has sort order 1 and Roti has 0, so the expected order Roti, Dal
    // shows sorting and not insertion.
    env.setDoc(menus() + "/" + mains + "/items/a", {{"name", "Dal"}, {"sortOrder", 1}});
    env.setDoc(menus() + "/" + mains + "/items/b", {{"name", "Roti"}, {"sortOrder", 0}});
    env.setDoc(menus() + "/" + drinks + "/items/c", {{"name", "Lassi"}});
    ASSERT_TRUE(waitUntil([&] {
        return controller.items(mains).value_or(QList<docstore::DocumentSnapshot>{}).size() == 2;
    }));
    EXPECT_EQ(names(*controller.items(mains)), (QStringList{"Roti", "Dal"}));
    // The item written under Drinks raised no notice, since only Mains was watched.
    EXPECT_FALSE(changedCategories.contains(drinks));
    EXPECT_EQ(controller.items(drinks), std::nullopt);

    // Unwatching forgets the items.
    controller.watchItemsOf({drinks});
    EXPECT_EQ(controller.items(mains), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return controller.items(drinks).has_value(); }));
    EXPECT_EQ(names(*controller.items(drinks)), QStringList{"Lassi"});

    runTask(controller.deleteCategory(mains));
    ASSERT_TRUE(waitUntil([&] { return controller.categories().size() == 2; }));
    // Deleting the category must also remove the item documents stored beneath it.
    EXPECT_FALSE(env.exists(menus() + "/" + mains + "/items/a"));
}

TEST_F(MenuSetupControllerTest, SaveCreatesUpdatesOrMovesAnItem) {
    MenuSetupController controller(QStringLiteral("test"));
    const QString from = runTask(controller.addCategory("Starters"));
    const QString to = runTask(controller.addCategory("Mains"));
    // Read after both categories are added, so that only the item saves count towards the
    // difference.
    const qint64 before = revision();
    const auto stored = [&](const QString& category) {
        return runTask(env.db().collection(menus() + "/" + category + "/items").get()).docs();
    };

    // With no source category or item id set, the save creates a document.
    MenuSetupRepository::ItemSave create;
    create.targetCategoryId = from;
    create.form.name = "  Soup ";
    create.form.singlePrice = "120";
    runTask(controller.saveMenuItem(create));
    ASSERT_EQ(stored(from).size(), 1);
    const QString id = stored(from).first().id();
    // The form's spaces around the name are trimmed before it is stored.
    EXPECT_EQ(stored(from).first().get("name"), Value("Soup"));

    // The source and target category are the same and the item id is set, so the existing document
    // is changed.
    MenuSetupRepository::ItemSave update = create;
    update.categoryId = from;
    update.itemId = id;
    update.form.singlePrice = "130";
    runTask(controller.saveMenuItem(update));
    ASSERT_EQ(stored(from).size(), 1);
    EXPECT_EQ(stored(from).first().id(), id) << "updated in place";
    EXPECT_EQ(stored(from).first().get("price"), Value(130.0));

    // Source and target now differ, so the item leaves Starters and gets a new id in Mains.
    MenuSetupRepository::ItemSave move = update;
    move.targetCategoryId = to;
    runTask(controller.saveMenuItem(move));
    EXPECT_TRUE(stored(from).isEmpty());
    ASSERT_EQ(stored(to).size(), 1);
    EXPECT_NE(stored(to).first().id(), id) << "a new document in the target";
    // One create, one update and one move make 3; the move touches two categories but still counts
    // once.
    EXPECT_EQ(revision(), before + 3) << "each write raises the revision once";

    runTask(controller.deleteMenuItem(to, stored(to).first().id()));
    EXPECT_TRUE(stored(to).isEmpty());
}

} // namespace
} // namespace velmora
