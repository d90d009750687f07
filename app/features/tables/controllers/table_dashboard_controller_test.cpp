/*
 * Drives the dashboard controller without its screen and checks both what it reports and what it
 * leaves in the fixture's store. The tests do not call start(), so no live query runs: the board
 * moves when a test passes it a snapshot through sync, or when the controller applies its own
 * write. Writing an order directly after a sync puts the store ahead of the board, which is how
 * another device's change is played. The results are then read back from the store by document id,
 * and from the controller by order name. Asynchronous calls go through runTask, so each has ended
 * before the next check.
 */
#include "app/features/tables/controllers/table_dashboard_controller.h"

#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/audio/media_bell_player.h"
#include "platform/audio/testing/fake_bell_player.h"
#include "platform/audio/testing/sound_server_probe.h"
#include "platform/common/app_error.h"
#include "platform/docstore/store_error.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;
using testing::runTask;

class DashboardControllerTest : public testing::TablesTestFixture {
protected:
    DashboardControllerTest() {
        // The factory runs at the first lookup of the service, not here, so m_player stays null
        // until something asks for the bell. The service owns the player; the fixture keeps a
        // plain pointer to look at what was played.
        ui::Registry::lazyPut<ServeNotificationService>([this] {
            auto player = std::make_unique<audio::testing::FakeBellPlayer>();
            m_player = player.get();
            return std::make_unique<ServeNotificationService>(std::move(player));
        });
    }
    // The board as the live query would show it now.
    void sync(TableDashboardController& controller) {
        // A one-shot read goes into the same handler that live snapshots use. The comparison with
        // the previous board, which drives the blink, the bell and the filter, therefore runs as
        // it would in use.
        controller.handleSnapshot(runTask(m_repository.fetchAllTablesFresh()));
    }
    // Names come back in stored order, so comparing the list also checks where a round was put,
    // not just that it is there.
    QStringList names(const QString& id) {
        QStringList result;
        for (const Map& l : lines(id)) {
            result.append(l.value("name").toString());
        }
        return result;
    }
    // The lines carry no round number, round id or time. Those are added while a round is sent,
    // which is why the tests look for them in the stored lines.
    static QList<OrderLine> cart(const QStringList& names) {
        QList<OrderLine> result;
        for (const QString& n : names) {
            result.append(OrderLine({{"name", n}, {"qty", 1}, {"price", 40}}));
        }
        return result;
    }
    // This writes past the controller, so nothing counts the revision up: the caller passes the
    // number the order should have afterwards. A changed order needs a higher one than the board
    // last saw, or the write would not look like a newer state.
    void putTable(const QString& id, const QString& name, const QList<Map>& orderLines,
                  qint64 revision, qint64 created) {
        putOrder(id, {{"name", name},
                      {"items", items(orderLines)},
                      {"orderRevision", revision},
                      {"createdAt", Value(Timestamp{created, 0})}});
    }

    // Check for null before use: it is set when the service is first built, and stays null in a
    // test that registers its own service.
    audio::testing::FakeBellPlayer* m_player = nullptr;
};

TEST_F(DashboardControllerTest, ARoundIsAppendedToTheOrderAsStored) {
    putTable("t3", "Table 3", {line("Dal", 0)}, 4, 1);
    TableDashboardController controller;
    sync(controller);
    EXPECT_FALSE(controller.isLoading());
    EXPECT_TRUE(runTask(controller.sendRound("Table 3", cart({"Roti", "Tea"}))));
    EXPECT_EQ(names("t3"), (QStringList{"Dal", "Roti", "Tea"}));
    // Dal is round 0, so the new round is number 1. Its two lines share one round id, and the
    // whole round raises the revision by one, from 4 to 5.
    EXPECT_EQ(lines("t3")[2]["groupIndex"], Value(1));
    EXPECT_TRUE(lines("t3")[2]["addedAt"].isTimestamp());
    EXPECT_EQ(lines("t3")[1]["roundId"], lines("t3")[2]["roundId"]);
    EXPECT_EQ(order("t3")["orderRevision"], Value(5));
    EXPECT_FALSE(controller.hasUnsentRound("Table 3"));
    // The next round, before the snapshot arrives, is numbered after the first.
    EXPECT_TRUE(runTask(controller.sendRound("Table 3", cart({"Naan"}))));
    EXPECT_EQ(order("t3")["orderRevision"], Value(6));
    // The board still ends at round 0 here. Numbering from the board alone would give 1 again; the
    // controller remembers the last number it sent to this order, so Naan gets 2.
    EXPECT_EQ(lines("t3")[3]["groupIndex"], Value(2));
}

TEST_F(DashboardControllerTest, ARoundSentWhileAnotherDeviceWroteTheOrderGoesAfterIt) {
    putTable("t3", "Table 3", {line("Dal", 0)}, 4, 1);
    TableDashboardController controller;
    sync(controller);
    // Another device added a round meanwhile (revision 5); this device has not seen it.
    putTable("t3", "Table 3", {line("Dal", 0), line("Lassi", 1)}, 5, 1);
    // The board knows revision 4 with one round, so Roti is numbered 1, the same as the unseen
    // Lassi. An append is not refused for the outdated revision: it lands on the stored revision 5
    // and makes it 6.
    EXPECT_TRUE(runTask(controller.sendRound("Table 3", cart({"Roti"}))));
    EXPECT_EQ(names("t3"), (QStringList{"Dal", "Lassi", "Roti"}));
    EXPECT_EQ(order("t3")["orderRevision"], Value(6));
    sync(controller);
    const TableOrder* shown = controller.board().order("Table 3");
    ASSERT_TRUE(shown);
    // Grouping by number alone would merge Lassi and Roti into one round and leave two. Three
    // rounds show that a shared number does not join them.
    ASSERT_EQ(shown->rounds.size(), 3); // both numbered 1, still two rounds
    EXPECT_EQ(shown->rounds[1].lines.first().name(), "Lassi");
    EXPECT_EQ(shown->rounds[2].lines.first().name(), "Roti");
    EXPECT_FALSE(controller.hasUnsentRound("Table 3"));
}

TEST_F(DashboardControllerTest, ARoundWaitsWhileTheServerIsAwayAndIsStoredOnce) {
    putTable("t3", "Table 3", {line("Dal", 0)}, 4, 1);
    TableDashboardController controller;
    bool unreachable = false;
    // The callback supplies the store at the time of sending, so changing the captured flag cuts
    // off or restores the connection for later attempts. The error code decides what happens to a
    // round: unavailable leaves it waiting, while permissionDenied in the next test marks it
    // refused.
    controller.setOutbox(std::make_shared<RoundOutbox>(nullptr, [&] {
        if (unreachable) {
            throw docstore::StoreError(docstore::StoreErrorCode::unavailable,
                                       QStringLiteral("The server cannot be reached."));
        }
        return tables().store();
    }));
    sync(controller);
    unreachable = true;
    // True means the round was kept in the queue, not that it was stored. A caller that needs to
    // know whether it arrived has to ask for the pending rounds.
    EXPECT_TRUE(runTask(controller.sendRound("Table 3", cart({"Roti"}))));
    // The board stays as stored; the card shows the round once, waiting.
    EXPECT_EQ(controller.board().order("Table 3")->rounds.size(), 1);
    ASSERT_EQ(controller.pendingRounds("Table 3").size(), 1);
    EXPECT_FALSE(controller.pendingRounds("Table 3").first().refused);
    EXPECT_EQ(controller.shownOrder("Table 3").rounds.size(), 2);
    // Retry pressed meanwhile, the ordering screen's hand-off included, adds nothing.
    EXPECT_FALSE(runTask(controller.retryRound("Table 3")));
    DashboardConfirmation fromScreen;
    fromScreen.lines = cart({"Tea"});
    EXPECT_TRUE(runTask(controller.confirmFromCard("Table 3", "t3", fromScreen)));
    // One stored round plus two waiting ones: Dal, then Roti, then Tea. The store still holds Dal
    // alone.
    EXPECT_EQ(controller.shownOrder("Table 3").rounds.size(), 3);
    EXPECT_EQ(names("t3"), QStringList{"Dal"});

    unreachable = false;
    controller.outbox().resume({}); // as on reconnect
    EXPECT_EQ(names("t3"), (QStringList{"Dal", "Roti", "Tea"}));
    // Two rounds were sent, each as its own append, so the revision goes from 4 through 5 to 6. A
    // single joined write would have ended at 5, and a repeated one above 6.
    EXPECT_EQ(order("t3")["orderRevision"], Value(6));
    EXPECT_FALSE(controller.hasUnsentRound("Table 3"));
    sync(controller);
    // The board now holds both rounds itself. If the shown order still added the sent rounds on
    // top, it would count five instead of three.
    EXPECT_EQ(controller.shownOrder("Table 3").rounds.size(), 3);
}

TEST_F(DashboardControllerTest, ARoundTheServerRefusesStaysWithItsReasonUntilRetried) {
    putTable("t3", "Table 3", {line("Dal", 0)}, 4, 1);
    TableDashboardController controller;
    bool refusing = true;
    controller.setOutbox(std::make_shared<RoundOutbox>(nullptr, [&] {
        if (refusing) {
            throw docstore::StoreError(
                docstore::StoreErrorCode::permissionDenied,
                QStringLiteral("Only an admin can mark an order as unpaid."));
        }
        return tables().store();
    }));
    sync(controller);
    EXPECT_TRUE(runTask(controller.sendRound("Table 3", cart({"Roti"}))));
    ASSERT_EQ(controller.pendingRounds("Table 3").size(), 1);
    // A copy is taken, since pendingRounds returns a temporary list.
    const TableDashboardController::PendingRound refused = controller.pendingRounds("Table 3")[0];
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.error, "Only an admin can mark an order as unpaid.");
    // It does not go by itself, also not on reconnect.
    refusing = false;
    // Resuming passes over a refused round even though the store would accept it now. It takes an
    // explicit retry, so a person decides whether the refused items still go to the kitchen.
    controller.outbox().resume({});
    EXPECT_EQ(names("t3"), QStringList{"Dal"});
    EXPECT_TRUE(runTask(controller.retryRound("Table 3")));
    EXPECT_EQ(names("t3"), (QStringList{"Dal", "Roti"}));
    EXPECT_TRUE(controller.pendingRounds("Table 3").isEmpty());
}

TEST_F(DashboardControllerTest, AServeElsewhereBlinksTheCardAndRingsOnlyWhileVisible) {
    putTable("t1", "Table 1", {line("Dal", 0), line("Roti", 0)}, 1, 1);
    TableDashboardController controller;
    sync(controller);
    putTable("t1", "Table 1", {line("Dal", 0, true), line("Roti", 0)}, 2, 1);
    sync(controller);
    EXPECT_TRUE(controller.blinkingNames().contains("Table 1"));
    // The service may not have been created yet, as nothing had to ring. A null player therefore
    // counts as silence just like an empty list.
    EXPECT_TRUE(m_player == nullptr || m_player->played.empty()); // not the visible tab

    controller.setActive(true);
    putTable("t1", "Table 1", {line("Dal", 0, true), line("Roti", 0, true)}, 3, 1);
    sync(controller);
    ASSERT_NE(m_player, nullptr);
    // One bell, for Roti. The serve of Dal that was seen while the tab was hidden is not rung
    // later when the tab becomes visible.
    EXPECT_EQ(m_player->played.size(), 1u);
    // The blink lasts 3000 ms and the wait allows 5000. It has to end first, or the last check of
    // this test would find the old blink and not a new one.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.blinkingNames().isEmpty(); }, 5000));

    // An edit with a serve is no serve event.
    putTable("t1", "Table 1", {line("Dal", 0, true), line("Roti", 0, true), line("Tea", 1, true)},
             4, 1);
    sync(controller);
    EXPECT_TRUE(controller.blinkingNames().isEmpty());
}

// Six lines served one after another on another device, heard through the real player at the
// sound server: every serve rings, not just the first.
TEST_F(DashboardControllerTest, EveryServeOfASeriesRingsThroughTheRealPlayer) {
    // The fixture's registration with the fake player is replaced before the controller exists, so
    // the controller cannot pick up the silent one.
    ui::Registry::remove<ServeNotificationService>();
    ui::Registry::put<ServeNotificationService>(
        std::make_unique<ServeNotificationService>(std::make_unique<audio::MediaBellPlayer>()));
    audio::AudioAssets::setRoot(QStringLiteral(VELMORA_SOURCE_DIR "/assets"));
    ASSERT_TRUE(audio::testing::SoundServerProbe::available());
    QList<Map> served;
    for (const char* dish : {"Dal", "Roti", "Tea", "Lassi", "Naan", "Rice"}) {
        served.append(line(dish, 0));
    }
    putTable("t1", "Table 1", served, 1, 1);
    TableDashboardController controller;
    controller.setActive(true);
    // The first snapshot, with six unserved lines, is the starting point. Without it the first
    // serve would have no earlier state to differ from.
    sync(controller);
    for (int i = 0; i < served.size(); ++i) {
        SCOPED_TRACE(i);
        // The server may keep a finished bell's stream running a while; a bell that starts
        // then is heard all the same.
        audio::testing::SoundServerProbe::waitForSilence(3000);
        served[i] = line(served[i].value("name").toString(), 0, true);
        // Each pass serves one more line and raises the revision, from 2 for Dal to 7 for Rice.
        // Every snapshot thus differs from the one before by a single serve, and each must ring by
        // itself.
        putTable("t1", "Table 1", served, 2 + i, 1);
        sync(controller);
        EXPECT_TRUE(controller.blinkingNames().contains("Table 1"));
        EXPECT_TRUE(audio::testing::SoundServerProbe::waitForPlaying());
    }
    // The asset folder is set for the whole process, so it is put back for the tests that follow.
    audio::AudioAssets::setRoot({});
}

TEST_F(DashboardControllerTest, FilterLosesOrdersThatLeaveTheBoard) {
    putTable("t1", "Table 1", {}, 0, 1);
    putTable("t2", "Table 2", {}, 0, 2);
    TableDashboardController controller;
    sync(controller);
    runTask(controller.updateFilter([](QSet<QString>& s) { s = {"Table 2"}; }));
    EXPECT_EQ(controller.shownNames(), QStringList{"Table 2"});
    runTask(m_env.db().doc(tablePath("t2")).remove());
    sync(controller);
    // An empty filter shows the whole board. Had the name Table 2 stayed in it, the filter would
    // match nothing and the grid would be empty although Table 1 is open.
    EXPECT_TRUE(controller.filterSelection().isEmpty());
    EXPECT_EQ(controller.shownNames(), QStringList{"Table 1"});
}

TEST_F(DashboardControllerTest, FinishingABilledOrderKeepsARoundSentAfterTheBill) {
    putTable("t1", "Table 1", {line("Dal", 0)}, 2, 1);
    putTable("a1", "Take Away 1", {line("Tea", 0)}, 2, 2);
    TableDashboardController controller;
    sync(controller);
    // Billed at revision 2; a waiter sends another round before "Confirm & Paid" lands.
    putTable("t1", "Table 1", {line("Dal", 0), line("Naan", 1)}, 3, 1);
    // The bill covered one round at revision 2, but the store is at 3 with two rounds. The first
    // round goes and Naan stays unbilled on the table. The take-away below is still at revision 2,
    // so nothing is left over and its document is deleted.
    runTask(controller.finishBilledOrder("Table 1", "t1", 2, 1));
    EXPECT_EQ(names("t1"), QStringList{"Naan"});
    runTask(controller.finishBilledOrder("Take Away 1", "a1", 2, 1));
    EXPECT_FALSE(m_env.exists(tablePath("a1")));
    // No sync happened since, so the controller took the order off its own board after the delete.
    EXPECT_FALSE(controller.board().contains("Take Away 1"));
}

TEST_F(DashboardControllerTest, ABillThatCouldNotMarkItsOrderPaidIsReportedNotSwallowed) {
    putTable("t1", "Table 1", {line("Dal", 0)}, 2, 1);
    TableDashboardController controller;
    sync(controller);
    // Another device sends a round before the board hears of it: the write is refused.
    putTable("t1", "Table 1", {line("Dal", 0), line("Naan", 1)}, 3, 1);
    try {
        // The write goes out under revision 2, which the board last saw, while the store is at 3.
        // Unlike a new round, a billing replaces the order's rounds, so accepting it would wipe
        // out Naan.
        runTask(controller.applyBilling("Table 1", cart({"Dal"}), {}, "bill-1", "t1"));
        ADD_FAILURE() << "a refused write was reported as billed";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "The bill is stored, but Table 1 was not marked paid: it "
                                   "changed on another screen.");
    }
    EXPECT_EQ(names("t1"), (QStringList{"Dal", "Naan"}));
    // Comparing with true by inequality also passes when the field is absent, as it is in an order
    // written by putTable.
    EXPECT_NE(order("t1")["isPaid"], Value(true));
}

TEST_F(DashboardControllerTest, TwoDevicesPickingTheSameTakeAwayNameGetTwoOrders) {
    TableDashboardController first;
    TableDashboardController second;
    sync(first);
    sync(second);
    // Both boards are empty, so both flows propose number 1. The clash comes out when the second
    // one tries to create its order.
    auto flowA = first.beginTakeAway();
    auto flowB = second.beginTakeAway();
    ASSERT_EQ(flowA->name, "Take Away 1");
    ASSERT_EQ(flowB->name, "Take Away 1");
    DashboardConfirmation a;
    a.orderName = flowA->name;
    a.lines = cart({"Dal"});
    DashboardConfirmation b;
    b.orderName = flowB->name;
    b.lines = cart({"Tea"});
    runTask(first.confirmNewTakeAway(flowA, a));
    runTask(second.confirmNewTakeAway(flowB, b));
    // The flow carries the name that was really taken, so later steps and messages must read it
    // from there and not from the confirmation.
    EXPECT_EQ(flowB->name, "Take Away 2");
    ASSERT_TRUE(flowA->docId && flowB->docId);
    EXPECT_EQ(names(*flowA->docId), QStringList{"Dal"});
    EXPECT_EQ(names(*flowB->docId), QStringList{"Tea"});

    // A later confirmation of the second flow (a retried round) carries the name its ordering
    // screen still shows, the one the first device took: it goes to the flow's own order, by id.
    DashboardConfirmation retried;
    retried.orderName = "Take Away 1";
    retried.lines = cart({"Cake"});
    // After this the second board holds both orders. The outdated name now matches the first
    // device's order, so a lookup by name would put Cake on the wrong one.
    sync(second);
    EXPECT_TRUE(runTask(second.confirmNewTakeAway(flowB, retried)));
    EXPECT_EQ(names(*flowB->docId), (QStringList{"Tea", "Cake"}));
    EXPECT_EQ(names(*flowA->docId), QStringList{"Dal"});

    // Billing the second flow writes its own order only, by id, whatever name it comes with.
    sync(second);
    DashboardConfirmation billed;
    billed.orderName = "Take Away 1";
    billed.lines = cart({"Tea", "Cake"});
    // With this flag the lines are the complete billed order, not an addition: Tea and Cake are
    // stored once, as paid, with the bill's id beside them.
    billed.fromBilling = true;
    billed.transactionId = "bill-9";
    runTask(second.confirmNewTakeAway(flowB, billed));
    EXPECT_EQ(names(*flowB->docId), (QStringList{"Tea", "Cake"}));
    EXPECT_EQ(order(*flowB->docId)["isPaid"], Value(true));
    EXPECT_EQ(order(*flowB->docId)["lastTransactionId"], Value("bill-9"));
    EXPECT_EQ(names(*flowA->docId), QStringList{"Dal"});

    // A typed name that is taken is not created.
    auto typed = first.beginTakeAway();
    DashboardConfirmation clash;
    clash.orderName = "Take Away 2";
    clash.lines = cart({"Soup"});
    runTask(first.confirmNewTakeAway(typed, clash));
    // The step to the next free number was not taken here: it would have left the flow with an
    // order id, as it did for the second flow.
    EXPECT_FALSE(typed->docId.has_value());
}

TEST_F(DashboardControllerTest, MoveNeedsAnEmptyTargetAndWritesBothAtOnce) {
    putTable("s", "Table 1", {line("Dal", 0), line("Roti", 1)}, 2, 1);
    putTable("t", "Table 2", {}, 0, 2);
    putTable("busy", "Table 3", {line("Tea", 0)}, 1, 3);
    TableDashboardController controller;
    sync(controller);
    EXPECT_FALSE(runTask(controller.moveOrder("Table 1", "Table 3")));
    EXPECT_EQ(names("s"), (QStringList{"Dal", "Roti"}));
    // An order cannot be its own target: Table 1 has lines, and a move onto itself must not clear
    // them.
    EXPECT_FALSE(runTask(controller.moveOrder("Table 1", "Table 1")));
    EXPECT_TRUE(runTask(controller.moveOrder("Table 1", "Table 2")));
    EXPECT_EQ(names("t"), (QStringList{"Dal", "Roti"}));
    EXPECT_TRUE(lines("s").isEmpty());
    // Checked without a sync: the controller updates both cards itself, so the move shows before
    // the next snapshot arrives.
    EXPECT_FALSE(controller.board().order("Table 1")->hasLines());
    EXPECT_TRUE(controller.board().order("Table 2")->hasLines());
}

TEST_F(DashboardControllerTest, RenameAndSplitFromTheOrderingScreen) {
    putTable("a2", "Take Away 2", {line("Dal", 0)}, 1, 1);
    putTable("t4", "Table 4", {line("Roti", 0)}, 1, 2);
    TableDashboardController controller;
    sync(controller);

    DashboardConfirmation renamed;
    renamed.orderName = "Table 9";
    renamed.lines = cart({"Tea"});
    runTask(controller.confirmFromCard("Take Away 2", "a2", renamed));
    // The take-away order keeps its document and gets the new name, so its id stays valid. The new
    // round is then added under that same id.
    EXPECT_EQ(order("a2")["name"], Value("Table 9"));
    EXPECT_EQ(names("a2"), (QStringList{"Dal", "Tea"}));

    DashboardConfirmation split;
    split.orderName = "Take Away 9";
    split.lines = cart({"Naan"});
    runTask(controller.confirmFromCard("Table 4", "t4", split));
    // A table's card stays, so here the document is emptied and its lines move to another one. The
    // id of the new document is derived from its name. Roti moves first and Naan is appended,
    // which gives the order checked below.
    EXPECT_TRUE(lines("t4").isEmpty());
    const QString moved = TablesRepository::orderIdForName("Take Away 9");
    EXPECT_EQ(names(moved), (QStringList{"Roti", "Naan"}));
}

TEST_F(DashboardControllerTest, TheOrderingScreenGetsTheCardsDocumentIdAndNoneForANewTakeAway) {
    putTable("t5", "Table 5", {line("Dal", 0)}, 1, 1);
    TableDashboardController controller;
    sync(controller);
    QList<OrderingScreenRequest> opened;
    // Replacing the screen's opener captures the requests, so the test can read what would be
    // handed over without opening a window.
    controller.screens().openOrdering = [&opened](OrderingScreenRequest request) {
        opened.append(std::move(request));
    };
    controller.openOrderingForCard("Table 5");
    controller.openOrderingForNewTakeAway();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].tableName, "Table 5");
    EXPECT_EQ(opened[0].orderDocId, std::optional<QString>("t5"));
    // A missing id tells the ordering screen that there is no stored order yet; one is created
    // when the take-away is confirmed.
    EXPECT_FALSE(opened[1].orderDocId.has_value());
}

} // namespace
} // namespace velmora
