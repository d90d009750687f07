// The add-table screen on a device of a velmora-server process that is away for longer than a
// listener waits: its list is opened again and shows the tables added meanwhile.

#include "app/core/testing/core_test_environment.h"
#include "app/features/tables/views/add_table_page.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_with_devices.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using velmora::testing::runTask;
using velmora::testing::waitUntil;

TEST(AddTablePageServerRestartTest, TheListResumesAfterTheServerWasAway) {
    velmora::testing::CoreTestEnvironment env;
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    env.session().selectedRestaurantId = QStringLiteral("A");
    const docstore::Firestore other(servers.otherDevice().store);
    const docstore::Map table1{{"name", "Table 1"},
                               {"createdAt", docstore::FieldValue::serverTimestamp()}};
    runTask(other.doc("restaurants/A/tables/t1").set(table1));

    AddTablePage page;
    ASSERT_TRUE(waitUntil([&] { return page.listedNames() == QStringList{"Table 1"}; }, 10000));
    ASSERT_TRUE(servers.restart(2 * static_cast<int>(remote::RemoteStore::kListenerGrace.count())));
    const docstore::Map table2{{"name", "Table 2"},
                               {"createdAt", docstore::FieldValue::serverTimestamp()}};
    runTask(other.doc("restaurants/A/tables/t2").set(table2));
    EXPECT_TRUE(waitUntil(
        [&] {
            return page.listedNames() == (QStringList{"Table 1", "Table 2"});
        },
        40000))
        << page.listedNames().join(", ").toStdString();
}

} // namespace
} // namespace velmora
