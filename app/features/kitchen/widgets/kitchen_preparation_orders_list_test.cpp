#include "app/features/kitchen/widgets/kitchen_preparation_orders_list.h"

#include "app/features/kitchen/services/kitchen_line_serve.h"
#include "app/features/tables/testing/tables_test_fixture.h"
#include "platform/ui/navigator_host.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

class KitchenPreparationOrdersListTest : public testing::TablesTestFixture {
protected:
    void SetUp() override {
        m_host.resize(900, 700);
        m_host.show();
        putOrder("t5", {{"name", "Table 5"},
                        {"items", items({line("Paneer Tikka", 0), line("Naan", 0, true)})}});
        putOrder("t7", {{"name", "Table 7"}, {"items", items({line("Paneer Tikka", 0)})}});
    }

    static KitchenPreparationSourceLine source(const QString& doc, const QString& table,
                                               const QString& item, int position = 0,
                                               bool served = false) {
        KitchenPreparationSourceLine l;
        l.itemName = item;
        l.tableName = table;
        l.qty = 1;
        l.addedAt = QDateTime(QDate(2026, 12, 19), QTime(12, 0));
        l.itemKey = TableItemKey(doc, 0, position, item, QStringLiteral("id-") + item);
        l.isServed = served;
        return l;
    }

    QList<KitchenPreparationItemGroup> groups(bool withTable7 = true) const {
        QList<KitchenPreparationSourceLine> lines{source("t5", "Table 5", "Paneer Tikka"),
                                                  source("t5", "Table 5", "Naan", 1, true)};
        if (withTable7) {
            lines.append(source("t7", "Table 7", "Paneer Tikka"));
        }
        return KitchenPreparationViewIndex::fromLines(lines);
    }

    static QList<QWidget*> rows(KitchenPreparationOrdersList& list) {
        return list.findChildren<QWidget*>("preparationLine");
    }
    static QWidget* rowOf(KitchenPreparationOrdersList& list, const QString& lineKey) {
        for (QWidget* row : rows(list)) {
            if (row->property("lineKey").toString() == lineKey) {
                return row;
            }
        }
        return nullptr;
    }
    static QString countText(KitchenPreparationOrdersList& list) {
        return list.findChild<QLabel*>("preparationSelectionCount")->text();
    }

    ui::NavigatorHost m_host;
    KitchenPreparationOrdersList::RelativeTime m_time = [](const QDateTime&) {
        return QStringLiteral("just now");
    };
};

TEST_F(KitchenPreparationOrdersListTest, SelectionIsPrunedToTheLinesStillShown) {
    KitchenPreparationOrdersList list(m_time);
    list.resize(400, 600);
    list.show();
    list.setContent(groups(), {});
    ASSERT_EQ(rows(list).size(), 3);
    EXPECT_EQ(list.findChild<QLabel*>("preparationTime")->text(), "Just now");

    QTest::mouseClick(rowOf(list, "t5|0|0"), Qt::LeftButton);
    QTest::mouseClick(rowOf(list, "t7|0|0"), Qt::LeftButton);
    QTest::mouseClick(rowOf(list, "t5|0|1"), Qt::LeftButton); // served: not selectable
    EXPECT_EQ(list.selectedLineKeys(), (QSet<QString>{"t5|0|0", "t7|0|0"}));
    EXPECT_EQ(countText(list), "2 selected");
    EXPECT_TRUE(rowOf(list, "t7|0|0")->property("selected").toBool());

    // A new snapshot without Table 7's line: it leaves the selection and the count.
    list.setContent(groups(false), {});
    EXPECT_EQ(list.selectedLineKeys(), QSet<QString>{"t5|0|0"});
    EXPECT_EQ(countText(list), "1 selected");

    // A line that is merged with another round gets a new key and leaves the selection too.
    QList<KitchenPreparationSourceLine> merged{source("t5", "Table 5", "Paneer Tikka")};
    KitchenPreparationSourceLine second = source("t5", "Table 5", "Paneer Tikka");
    second.itemKey = TableItemKey("t5", 1, 0);
    merged.append(second);
    list.setContent(KitchenPreparationViewIndex::fromLines(merged), {});
    EXPECT_TRUE(list.selectedLineKeys().isEmpty());
    EXPECT_FALSE(list.isSelecting());
    EXPECT_FALSE(list.findChild<QWidget*>("preparationSelectionBar")->isVisible());
}

TEST_F(KitchenPreparationOrdersListTest, ServesLinesOfSeveralOrdersInOneAction) {
    KitchenPreparationOrdersList list(m_time);
    list.resize(400, 600);
    list.show();
    list.setContent(groups(), {});
    QTest::mouseClick(rowOf(list, "t5|0|0"), Qt::LeftButton);
    QTest::mouseClick(rowOf(list, "t7|0|0"), Qt::LeftButton);
    EXPECT_EQ(list.findChild<QToolButton*>("preparationServe")->toolTip(), "Serve (2)");
    testing::runTask(list.serveSelected());
    EXPECT_TRUE(lines("t5")[0].value("isServed").toBool());
    EXPECT_TRUE(lines("t7")[0].value("isServed").toBool());
    EXPECT_FALSE(list.isSelecting());
    EXPECT_TRUE(list.selectedLineKeys().isEmpty());
}

TEST_F(KitchenPreparationOrdersListTest, SpeakButtonsFooterCardsAndGrid) {
    KitchenPreparationOrdersList list(m_time);
    QList<std::pair<QString, int>> spoken;
    list.setSpeakItem([&spoken](const QString& name, int qty) { spoken.append({name, qty}); });
    list.resize(800, 600);
    list.show();
    list.setContent(groups(), {new QLabel(QStringLiteral("Zomato 12"))});
    EXPECT_EQ(list.findChild<QToolButton*>("preparationSpeak"), nullptr);

    KitchenPreparationOrdersList::Options options;
    options.voiceAnnouncementEnabled = true;
    options.useGrid = true;
    options.columnCount = 3;
    list.setOptions(options);
    auto speakers = list.findChildren<QToolButton*>("preparationSpeak");
    ASSERT_EQ(speakers.size(), 2);
    EXPECT_EQ(speakers[0]->toolTip(), "Speak order");
    speakers[1]->click(); // blocks of equal times by name: Naan, then Paneer Tikka
    ASSERT_EQ(spoken.size(), 1);
    EXPECT_EQ(spoken[0], (std::pair<QString, int>{"Paneer Tikka", 2}));
    const auto labels = list.findChildren<QLabel*>();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == "Zomato 12"; }),
              1)
        << "the footer card survives the rebuild";
}

} // namespace
} // namespace velmora
