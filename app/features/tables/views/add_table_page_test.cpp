/*
 * Drives the page through its real widgets against the fixture's tables collection and checks both
 * the listed names and the stored documents. Each test signs in with a role before it builds a
 * page, because the rows read that role as they are drawn.
 */
#include "app/features/tables/views/add_table_page.h"

#include "app/core/services/restaurant_session.h"
#include "app/features/orders/testing/tables_test_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

namespace velmora {
namespace {

using testing::runTask;
using testing::waitUntil;

class AddTablePageTest : public testing::TablesTestFixture {
protected:
    void signInAs(const QString& role) {
        // The session is registered once; a later sign-in replaces only the profile inside it.
        if (!ui::Registry::isRegistered<RestaurantSession>()) {
            ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
        }
        UserProfile profile;
        profile.uid = "u1";
        profile.role = role;
        ui::Registry::find<RestaurantSession>().profile.set(profile);
    }
};

TEST_F(AddTablePageTest, AddsListsAndOnlyAdminsMayDelete) {
    signInAs("Staff");
    AddTablePage page;
    // A name of blanks alone must store nothing.
    page.findChild<QLineEdit*>("tableNameField")->setText("   ");
    runTask(page.addTable());
    EXPECT_TRUE(runTask(tables().get()).empty());

    page.findChild<QLineEdit*>("tableNameField")->setText("  Take Away 3 ");
    runTask(page.addTable());
    page.findChild<QLineEdit*>("tableNameField")->setText("Table 1");
    runTask(page.addTable());
    page.findChild<QLineEdit*>("tableNameField")->setText("Table 1"); // names are not unique
    runTask(page.addTable());
    ASSERT_TRUE(waitUntil([&] { return page.listedNames().size() == 3; }));
    // The blanks around the first name are gone, and the repeated name has a row of its own.
    EXPECT_EQ(page.listedNames(), (QStringList{"Take Away 3", "Table 1", "Table 1"}));
    EXPECT_TRUE(page.findChildren<QToolButton*>("deleteTableButton").isEmpty());
    const auto docs = runTask(tables().get()).docs();
    EXPECT_EQ(docs[0].data().keys(), (QStringList{"createdAt", "name"}));

    signInAs("Admin");
    // A second page is built because the first drew its rows for Staff, without delete buttons.
    AddTablePage adminPage;
    ASSERT_TRUE(waitUntil([&] { return adminPage.listedNames().size() == 3; }));
    EXPECT_EQ(adminPage.findChildren<QToolButton*>("deleteTableButton").size(), 3);
}

TEST_F(AddTablePageTest, AnEmptyListSaysThereAreNoTables) {
    signInAs("Admin");
    AddTablePage page;
    QWidget* empty = page.findChild<QWidget*>("emptyState");
    ASSERT_NE(empty, nullptr);
    // The empty state sits directly in the stack, so its parent tells which page is showing.
    auto* stack = qobject_cast<QStackedWidget*>(empty->parentWidget());
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(waitUntil([&] { return stack->currentWidget() == empty; }));
    EXPECT_EQ(empty->findChild<QLabel*>("emptyStateTitle")->text(), "No tables found");
    EXPECT_EQ(empty->findChild<QLabel*>("emptyStateMessage")->text(), "Add your first table above");
}

} // namespace
} // namespace velmora
