#include "app/features/tables/views/table_dashboard_view.h"

#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/services/dashboard_entry_points.h"
#include "app/features/tables/testing/tables_test_fixture.h"
#include "app/features/tables/widgets/order_card.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

using docstore::Timestamp;
using docstore::Value;
using testing::runTask;

class DashboardViewTest : public testing::TablesTestFixture {
protected:
    void putTable(const QString& id, const QString& name, const QList<docstore::Map>& orderLines,
                  qint64 created) {
        putOrder(id, {{"name", name},
                      {"items", items(orderLines)},
                      {"createdAt", Value(Timestamp{created, 0})}});
    }
    void sync(TableDashboardView& view) {
        view.controller().handleSnapshot(runTask(m_repository.fetchAllTablesFresh()));
    }
    static QStringList cardNames(const TableDashboardView& view) {
        QStringList names;
        for (OrderCard* card : view.cards()) {
            names.append(card->name());
        }
        return names;
    }
};

TEST_F(DashboardViewTest, ColumnsTabsAndTheAppBarFollowTheWidth) {
    putTable("a", "Table 10", {line("Dal", 0)}, 1);
    putTable("b", "Table A", {}, 2);
    putTable("c", "Table 2", {}, 3);
    putTable("d", "Take Away 3", {line("Tea", 0)}, 4);
    TableDashboardView view;
    sync(view);
    const QList<std::pair<int, int>> widths{{600, 2}, {601, 3},  {900, 3},
                                            {901, 4}, {1200, 4}, {1201, 5}};
    for (const auto& [width, columns] : widths) {
        view.resize(width, 700);
        EXPECT_EQ(view.columnCount(), columns) << width;
    }
    view.resize(600, 700);
    view.show();
    EXPECT_TRUE(view.findChild<QToolButton*>("layoutToggle")->isVisible());
    EXPECT_FALSE(view.findChild<QLabel*>("countPill")->isVisible());
    view.resize(601, 700);
    EXPECT_FALSE(view.findChild<QToolButton*>("layoutToggle")->isVisible());
    EXPECT_EQ(view.findChild<QLabel*>("countPill")->text(), "4 tables");

    view.findChild<QPushButton*>("tab_Tables")->click();
    EXPECT_EQ(cardNames(view), (QStringList{"Table 2", "Table 10", "Table A"}));
    view.findChild<QPushButton*>("tab_TakeAway")->click();
    EXPECT_EQ(cardNames(view), QStringList{"Take Away 3"});
    EXPECT_EQ(view.findChild<QLabel*>("countPill")->text(), "1 orders");
}

TEST_F(DashboardViewTest, EmptyStatesAndTheFilterMessage) {
    TableDashboardView view;
    view.resize(1000, 700);
    sync(view);
    auto* message = view.findChild<QLabel*>("dashboardMessage");
    EXPECT_TRUE(message->text().contains("No tables yet"));

    putTable("a", "Table 1", {}, 1);
    putTable("b", "Take Away 2", {}, 2);
    sync(view);
    runTask(view.controller().updateFilter([](QSet<QString>& s) { s = {"Table 1"}; }));
    view.findChild<QPushButton*>("tab_TakeAway")->click();
    EXPECT_TRUE(message->text().contains("Your filter has no tables on this tab."));
    EXPECT_EQ(view.findChild<QToolButton*>("filterButton")->toolTip(),
              "Filter active (1 selected)");
    auto* clear = view.findChild<QPushButton*>("clearFilterButton");
    view.show();
    ASSERT_TRUE(clear->isVisible());
    clear->click();
    EXPECT_EQ(cardNames(view), QStringList{"Take Away 2"});
}

TEST_F(DashboardViewTest, OnlyTheChangedOrdersCardIsRebuilt) {
    for (int i = 1; i <= 6; ++i) {
        putTable(QString("t%1").arg(i), QString("Table %1").arg(i), {line("Dal", 0)}, i);
    }
    TableDashboardView view;
    view.resize(1200, 800);
    sync(view);
    EXPECT_EQ(view.cards().size(), 6);
    putTable("t3", "Table 3", {line("Dal", 0, true)}, 3);
    sync(view);
    EXPECT_EQ(view.cardsBuiltLastTime(), 1);
    // A snapshot that changes nothing shown rebuilds nothing.
    sync(view);
    EXPECT_EQ(view.cardsBuiltLastTime(), 1);
    const auto* card = view.cards()[2];
    EXPECT_EQ(card->name(), "Table 3");
    EXPECT_EQ(card->findChild<QLabel*>("cardFooter")->text(), "1 item \u00B7 \u20B9100");
}

TEST_F(DashboardViewTest, ADoubleTapOnPaidAsksToMarkTheOrderUnpaid) {
    putOrder("t1", {{"name", "Table 1"},
                    {"items", items({line("Dal", 0)})},
                    {"isPaid", true},
                    {"lastTransactionId", "bill-1"},
                    {"createdAt", Value(Timestamp{1, 0})}});
    QStringList asked;
    DashboardEntryPoints::reverseBilling() = [&](QString docId, QString name) {
        asked.append(docId + "|" + name);
    };
    TableDashboardView view;
    view.resize(1200, 800);
    view.show();
    sync(view);
    ASSERT_EQ(view.cards().size(), 1);
    auto* paid = view.cards()[0]->findChild<QLabel*>("paidPill");
    ASSERT_NE(paid, nullptr);
    QTest::mouseDClick(paid, Qt::LeftButton);
    EXPECT_TRUE(testing::waitUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList{"t1|Table 1"});
    DashboardEntryPoints::reverseBilling() = nullptr;
}

} // namespace
} // namespace velmora
