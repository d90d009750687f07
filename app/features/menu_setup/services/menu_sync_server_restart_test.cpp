// A device on a velmora-server process that is stopped and started again on the same port: the
// menu cache's revision listener and the category screen's listener carry on by themselves,
// and menu writes made while the server is away go on from what the device has seen.

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/menu_setup/bindings/menu_setup_binding.h"
#include "app/features/menu_setup/repositories/menu_catalogue_writer.h"
#include "app/features/menu_setup/views/add_category_page.h"
#include "platform/common/app_error.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "server/testing/server_with_devices.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using server::testing::ServerProcess;
using velmora::testing::runTask;
using velmora::testing::spinFor;
using velmora::testing::waitUntil;

// Limit for waits in which a listener first has to find the server again.
constexpr int kResumeWaitMs = 40000;

// How a write started in the background ended.
struct Outcome {
    // Set last, so the error text is final once this is true.
    bool done = false;
    // Stays empty when the write ended without an error.
    QString error;
};

// Lets a write run beside the test: QCoro tasks start when called, and an exception is kept as
// text where it would otherwise stay in a task that nobody awaits. The outcome is written through
// a pointer, so it must outlive the task. A result of the write is dropped.
template <typename T> QCoro::Task<void> recordOutcome(QCoro::Task<T> task, Outcome* outcome) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        outcome->error = errorMessage(e);
    }
    outcome->done = true;
}

// One device is under test, with its cache and category page; a second device on the same server
// makes the changes that the first has to notice.
class MenuSyncServerRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running without a server.
        ASSERT_TRUE(m_servers.start()) << "velmora-server did not start";
        m_env.session().selectedRestaurantId = QStringLiteral("A");
        MenuSetupBinding::dependencies();
    }

    void TearDown() override {
        // Closes the pages while the server and the environment still exist; the short spin lets
        // work that is still pending finish.
        ui::Navigator::root().clear();
        spinFor(5);
    }

    void restartServer(int awayMs) {
        ASSERT_TRUE(m_servers.restart(awayMs)) << "velmora-server did not come back";
    }

    // The other device adds a category with one item and raises the menu revision, in one batch.
    void addOnOtherDevice(const QString& categoryId, const QString& category, int sortOrder,
                          const QString& item) {
        const docstore::Firestore db(m_servers.otherDevice().store);
        const QString path = QStringLiteral("restaurants/A/menus/") + categoryId;
        auto batch = db.batch();
        batch.set(db.doc(path), Map{{"name", category}, {"sortOrder", sortOrder}});
        batch.set(db.doc(path + QStringLiteral("/items/i1")),
                  Map{{"name", item}, {"price", 120}, {"sortOrder", 0}});
        // Part of the same batch as the data, so no device can see the new revision without the
        // documents it announces.
        batch.set(db.doc(QStringLiteral("restaurants/A/menus/_meta")), MenuRevision::bumpFields(),
                  docstore::SetOptions::merge());
        runTask(batch.commit());
    }
    // The path is relative to the menus collection, as in "starters/items/i1". The raise shares
    // the batch here too.
    void deleteOnOtherDevice(const QString& itemPath) {
        const docstore::Firestore db(m_servers.otherDevice().store);
        auto batch = db.batch();
        batch.remove(db.doc(QStringLiteral("restaurants/A/menus/") + itemPath));
        batch.set(db.doc(QStringLiteral("restaurants/A/menus/_meta")), MenuRevision::bumpFields(),
                  docstore::SetOptions::merge());
        runTask(batch.commit());
    }

    MenuCacheService& cache() { return ui::Registry::find<MenuCacheService>(); }
    QStringList cachedNames() {
        QStringList names;
        for (const auto& item : cache().menu()) {
            names << menuValueText(item.value(MenuCacheKeys::name));
        }
        return names;
    }
    // Reads the titles from the page's labels and not from the store, so a match means the change
    // has come all the way to the screen.
    static QStringList shownCategories(const QWidget* page) {
        QStringList names;
        for (const QLabel* label : page->findChildren<QLabel*>("categoryTitle")) {
            // In Qt a label counts as visible only when its parents are shown too, which is why
            // openCategoryPage shows the host.
            if (label->isVisible()) {
                names << label->text();
            }
        }
        return names;
    }
    AddCategoryPage* openCategoryPage() {
        m_host.resize(1100, 800);
        m_host.show();
        AddCategoryPage* page = nullptr;
        // The builder writes to a local variable by reference, so push has to run it before this
        // method returns.
        ui::Navigator::root().push({"categories", [&] { return page = new AddCategoryPage; }});
        return page;
    }

    // Members are destroyed in reverse order: the host with its widgets goes first, then the
    // servers, and the environment last.
    velmora::testing::CoreTestEnvironment m_env;
    server::testing::ServerWithDevices m_servers;
    ui::NavigatorHost m_host;
};

TEST_F(MenuSyncServerRestartTest, ListenersSeeNewRevisionsAndCategoriesAfterARestart) {
    addOnOtherDevice("starters", "Starters", 0, "Paneer Tikka");
    runTask(cache().startAutoSync());
    ASSERT_TRUE(cache().isListening());
    // Each call of the two helpers for the other device raises the revision by one, so the numbers
    // in this test count those calls.
    EXPECT_EQ(cache().loadedRevision(), 1);
    AddCategoryPage* page = openCategoryPage();
    ASSERT_TRUE(waitUntil([&] { return shownCategories(page) == QStringList{"Starters"}; }));

    // Back at once: the listeners resume where they were.
    restartServer(0);
    addOnOtherDevice("mains", "Mains", 1, "Dal Makhani");
    ASSERT_TRUE(waitUntil([&] { return cache().loadedRevision() == 2; }, kResumeWaitMs));
    // Items come in the order of their categories, sortOrder 0 before 1.
    EXPECT_EQ(cachedNames(), (QStringList{"Paneer Tikka", "Dal Makhani"}));
    EXPECT_TRUE(waitUntil(
        [&] {
            return shownCategories(page) == QStringList{"Starters", "Mains"};
        },
        10000));

    // Away for longer than a listener waits for its server: they are opened again.
    restartServer(2 * static_cast<int>(remote::RemoteStore::kListenerGrace.count()));
    deleteOnOtherDevice(QStringLiteral("starters/items/i1"));
    addOnOtherDevice("drinks", "Drinks", 2, "Lassi");
    // The deletion and the new category are two batches, so the revision goes from 2 to 4. Waiting
    // for 4 makes sure that both are in the cache.
    ASSERT_TRUE(waitUntil([&] { return cache().loadedRevision() == 4; }, kResumeWaitMs))
        << cache().loadedRevision().value_or(-1);
    EXPECT_EQ(cachedNames(), (QStringList{"Dal Makhani", "Lassi"}));
    // "Starters" is still shown, since only its item was deleted and the category document stayed.
    EXPECT_TRUE(waitUntil(
        [&] {
            return shownCategories(page) == QStringList{"Starters", "Mains", "Drinks"};
        },
        kResumeWaitMs))
        << shownCategories(page).join(", ").toStdString();
    EXPECT_TRUE(cache().isListening());
}

// With the server away, adding a category, moving an item and deleting a category read what the
// device has seen of the menu; the writes wait and land once the server is back.
TEST_F(MenuSyncServerRestartTest, MenuWritesMadeWhileTheServerIsAwayLandWhenItIsBack) {
    addOnOtherDevice("starters", "Starters", 0, "Paneer Tikka");
    addOnOtherDevice("mains", "Mains", 1, "Dal Makhani");
    addOnOtherDevice("drinks", "Drinks", 2, "Lassi");
    // Loads the menu while the server is still up; the writes made during the outage are worked
    // out from what is seen here.
    runTask(cache().startAutoSync());
    ASSERT_EQ(cache().loadedRevision(), 3);

    ServerProcess& server = m_servers.server();
    // Noted before the stop, because the server has to come back on the port the devices already
    // use.
    const quint16 port = server.port();
    ASSERT_TRUE(server.terminate());
    // Declared before the tasks, so they are destroyed after them; the tasks hold pointers to
    // them.
    Outcome added;
    Outcome moved;
    Outcome deleted;
    // The price goes from 120 to 150, so the end result shows that these fields were stored with
    // the move.
    const Map movedFields{{"name", "Paneer Tikka"}, {"price", 150}};
    // Started here and kept until they end.
    auto adding = recordOutcome(MenuCatalogueWriter::addCategory("Desserts"), &added);
    auto moving = recordOutcome(
        MenuCatalogueWriter::moveMenuItem("starters", "i1", "mains", movedFields), &moved);
    auto deleting = recordOutcome(MenuCatalogueWriter::deleteCategory("drinks"), &deleted);
    // Stays away one second longer than the connect wait, so a write that gives up when that time
    // runs out would show its error in the next check.
    spinFor(static_cast<int>(remote::RemoteStore::kConnectWait.count()) + 1000);
    EXPECT_EQ((added.error + moved.error + deleted.error).toStdString(), "");
    ASSERT_TRUE(server.start(port)) << "velmora-server did not come back on " << port;
    // All three must have ended before the stored menu is read, or a write still waiting would be
    // missed.
    ASSERT_TRUE(waitUntil([&] { return added.done && moved.done && deleted.done; }, 30000));
    EXPECT_EQ((added.error + moved.error + deleted.error).toStdString(), "");

    const docstore::Firestore db(m_servers.otherDevice().store);
    // Read from the server by the other device, so a write that got no further than the first
    // device would not count.
    const auto menus = runTask(db.collection("restaurants/A/menus").get(docstore::Source::server));
    QStringList categories;
    for (const auto& category : sortedCategoryDocs(menus)) {
        categories << menuValueText(category.get("name")) + "@" +
                          menuValueText(category.get("sortOrder"));
    }
    // "Desserts" was added while 0, 1 and 2 were in use and so gets 3; the place left free by
    // "Drinks" is not filled.
    EXPECT_EQ(categories, (QStringList{"Starters@0", "Mains@1", "Desserts@3"}));
    const auto mains =
        runTask(db.collection("restaurants/A/menus/mains/items").get(docstore::Source::server));
    QStringList mainItems;
    for (const auto& item : sortMenuDocs(mains.docs())) {
        mainItems << menuValueText(item.get("name")) + "@" + menuValueText(item.get("price"));
    }
    // The moved item stands after the one already there and carries its new price, while "Dal
    // Makhani" keeps its 120.
    EXPECT_EQ(mainItems, (QStringList{"Dal Makhani@120", "Paneer Tikka@150"}));
    // Neither old path may still hold an item: one was moved out of its category, the other went
    // with the deleted category.
    for (const QString path :
         {"restaurants/A/menus/starters/items/i1", "restaurants/A/menus/drinks/items/i1"}) {
        EXPECT_FALSE(runTask(db.doc(path).get(docstore::Source::server)).exists())
            << path.toStdString();
    }
    // Three raises from the set-up and one each for the add, the move and the deletion make 6.
    EXPECT_EQ(runTask(MenuRevision::readRemoteRevision()), 6);
}

} // namespace
} // namespace velmora
