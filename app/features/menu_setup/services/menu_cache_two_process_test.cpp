// Two processes on one store file: an item added in one appears in the other's menu cache
// without a restart. The second process is this test binary run again for the child test.

#include "app/core/services/menu_cache_service.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/menu_setup/bindings/menu_setup_binding.h"
#include "app/features/menu_setup/repositories/menu_catalogue_writer.h"
#include "app/features/menu_setup/utils/menu_item_form.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using velmora::testing::runTask;
using velmora::testing::waitUntil;

// The parent passes the store file and the category id to the child through these variables.
constexpr auto kChildDatabase = "VELMORA_MENU_CHILD_DATABASE";
constexpr auto kChildCategory = "VELMORA_MENU_CHILD_CATEGORY";

QStringList cachedNames(const MenuCacheService& cache) {
    QStringList names;
    for (const auto& item : cache.menu()) {
        names << menuValueText(item.value(MenuCacheKeys::name));
    }
    return names;
}

// Runs only when started by the parent test below.
TEST(MenuCacheTwoProcessChild, AddsAnItem) {
    // Without this variable the binary was started for an ordinary run, where there is no parent
    // store to write to.
    const QString database = qEnvironmentVariable(kChildDatabase);
    if (database.isEmpty()) {
        GTEST_SKIP() << "started by MenuCacheTwoProcessTest";
    }
    velmora::testing::CoreTestEnvironment env;
    auto store = docstore::LocalStore::open(database);
    // Set after the test environment is built, so that the writer below works on the parent's
    // file.
    docstore::Firestore::setInstance(store);
    // Has to be the restaurant the parent selects, or the item would land in a menu that the
    // parent's cache does not follow.
    env.session().selectedRestaurantId = QStringLiteral("r1");
    MenuItemForm form;
    form.name = QStringLiteral("Masala Dosa");
    form.singlePrice = QStringLiteral("120");
    runTask(MenuCatalogueWriter::createMenuItem(qEnvironmentVariable(kChildCategory),
                                                form.fieldsForWrite(form.name)));
}

TEST(MenuCacheTwoProcessTest, AnItemAddedInAnotherProcessReachesTheCache) {
    velmora::testing::CoreTestEnvironment env;
    env.session().selectedRestaurantId = QStringLiteral("r1");
    MenuSetupBinding::dependencies();
    // The category has to exist before the child starts, since its id is handed over. Adding it is
    // the first raise of the revision.
    const QString category =
        runTask(MenuCatalogueWriter::addCategory(QStringLiteral("South Indian")));
    auto& cache = ui::Registry::find<MenuCacheService>();
    // The cache must be listening before the child writes; otherwise its first load could already
    // hold the item and the test would prove nothing about live updates.
    runTask(cache.startAutoSync());
    ASSERT_TRUE(cache.isListening());
    const int version = cache.menuVersion.value();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildDatabase), env.databasePath());
    environment.insert(QString::fromLatin1(kChildCategory), category);
    // Lets the child start on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // Puts the child's error output into the same stream, so that readAll below shows all of it on
    // a failure.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter keeps the child to its one test; without it the child would run this test too and
    // start further processes.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MenuCacheTwoProcessChild.AddsAnItem")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    // The child's end shows that the item is stored, not that this process has heard of it, so the
    // cache is given up to 10 seconds.
    ASSERT_TRUE(waitUntil([&] { return cachedNames(cache).contains("Masala Dosa"); }, 10000))
        << cachedNames(cache).join(", ").toStdString();
    EXPECT_GT(cache.menuVersion.value(), version);
    // Two raises: one for the category added here, one for the child's item.
    EXPECT_EQ(cache.loadedRevision(), 2);
}

} // namespace
} // namespace velmora
