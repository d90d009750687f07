/*
 * Feeds hand-made order snapshots to a KitchenOrdersController and checks what the board shows,
 * rings and stores. kitchenLine and tableOrder build the orders, and snapshot hands them over and
 * runs the deferred work, so a test can check right after it. Time moves only through the manual
 * clock, which also drives the timers, so blink lengths and bell spacing are exact. Alerts come
 * from comparing one snapshot with the previous one, so most tests first send a silent baseline.
 * The tests for priority and for serving a paid delivery order write to the stored documents
 * instead.
 */
#include "app/features/kitchen/controllers/kitchen_orders_controller.h"

#include "app/core/services/kitchen_settings.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/orders/services/bell_sounds.h"
#include "app/features/orders/services/order_completion_alert_service.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/zomato/bindings/zomato_binding.h"
#include "platform/audio/testing/fake_bell_player.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/testing/manual_timers.h"

#include <QSignalSpy>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using audio::testing::FakeBellPlayer;
using audio::testing::ScopedFakeBellPlayers;
using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;
using testing::runTask;
using testing::spinFor;

// Runs what waits for the next frame.
void settle() {
    // Several passes, because work run by one pass can queue more, and that has to be done before
    // a test looks at the board.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
using ui::AppLifecycleState;

// The round number goes into groupIndex, which becomes the end of the round's key: round 0 of
// document d1 is "d1_0". An unserved line has no isServed field at all.
Map kitchenLine(const QString& name, int round, bool served = false, Value qty = Value(1)) {
    Map m{{"name", name}, {"qty", qty}, {"price", 100}, {"groupIndex", round}};
    if (served) {
        m.insert("isServed", true);
    }
    return m;
}

// Lines without their own addedAt count as added 60 seconds before the clock's present time, well
// short of the 16 minutes at which a round is delayed. The time is fixed when the order is built,
// not when it is sent, so an order reused after the clock moves gets older.
TableOrder tableOrder(const QString& id, const QString& name, QList<Map> lines, Map extra = {}) {
    Array items;
    for (Map l : lines) {
        if (!l.contains("addedAt")) {
            l.insert("addedAt",
                     Value(Timestamp::fromDateTime(Clock::instance().now().addSecs(-60))));
        }
        items.append(Value(l));
    }
    Map data{{"name", name}, {"items", Value(items)}};
    // The extra fields go in last, so they win over the name and items set above.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        data.insert(it.key(), it.value());
    }
    return TableOrder::decode(id, data);
}

// A kitchen board on a manual clock and manual timers, with fake bells.
class KitchenOrdersControllerTest : public testing::TablesTestFixture {
protected:
    void SetUp() override {
        // The bells and notices the board uses; snapshots come from the tests alone.
        ui::Registry::lazyPut<ServeNotificationService>(
            [] { return std::make_unique<ServeNotificationService>(audio::BellPlayer::create()); });
        ui::Registry::lazyPut<OrderCompletionAlertService>([] {
            return std::make_unique<OrderCompletionAlertService>(audio::BellPlayer::create(),
                                                                 AppLifecycleState::resumed);
        });
        controller = std::make_unique<KitchenOrdersController>();
        controller->start();
        controller->setActive(true);
        // The tests tell the board's three bells apart by creation order alone: new order, update,
        // delete. Another player created before them would shift the indexes, and the checks would
        // then watch the wrong bell.
        ASSERT_GE(bells.created.size(), 3);
        newOrder = bells.created[0];
        update = bells.created[1];
        removal = bells.created[2];
    }
    void TearDown() override {
        controller.reset();
        // The ring matrix switches this setting, while the pop-up test counts on the background
        // bell without setting it, so each test leaves it on.
        runTask(KitchenSettings::setBackgroundOrderRingtoneEnabled(true));
    }
    // Bypasses the query and goes straight to the change detection. Without the settle, effects
    // that wait for the next frame would be missing from the checks.
    void snapshot(const QList<TableOrder>& orders) {
        controller->handleOrders(orders);
        settle();
    }
    // Sets a whole new profile, so a name or the mark-as-delivered right given earlier in a test
    // is gone after this call.
    void setAdmin(bool admin) {
        UserProfile profile;
        profile.uid = "u1";
        profile.email = "cook@example.com";
        profile.role = admin ? "Admin" : "Staff";
        m_env.session().profile.set(profile);
    }

    // Declared before the timers, which hold on to it, and before the controller, so that both are
    // destroyed while the clock still exists.
    velmora::testing::ManualClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 0))};
    ui::testing::ManualTimerBackend timers{clock};
    ScopedFakeBellPlayers bells;
    std::unique_ptr<KitchenOrdersController> controller;
    // Borrowed from the bells list in SetUp; the fixture does not delete them.
    FakeBellPlayer* newOrder = nullptr;
    FakeBellPlayer* update = nullptr;
    FakeBellPlayer* removal = nullptr;
};

// The expected rule: while resumed, only the tab in front counts and the background setting is
// ignored. While inactive, hidden or paused it is the other way round. Detached stays silent even
// with both on.
TEST_F(KitchenOrdersControllerTest, RingMatrixOverLifecycleTabAndBackgroundSetting) {
    const TableOrder t1 = tableOrder("d1", "Table 1", {kitchenLine("Dal", 0)});
    const struct {
        AppLifecycleState state;
        bool kitchenInFront;
        bool background;
        bool rings;
    } cases[] = {
        {AppLifecycleState::resumed, true, false, true},
        {AppLifecycleState::resumed, true, true, true},
        {AppLifecycleState::resumed, false, true, false},
        {AppLifecycleState::resumed, false, false, false},
        {AppLifecycleState::inactive, false, true, true},
        {AppLifecycleState::inactive, true, false, false},
        {AppLifecycleState::hidden, true, true, true},
        {AppLifecycleState::paused, false, true, true},
        {AppLifecycleState::paused, false, false, false},
        {AppLifecycleState::detached, true, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << ui::toString(c.state).toStdString() << " front "
                                          << c.kitchenInFront << " background " << c.background);
        runTask(KitchenSettings::setBackgroundOrderRingtoneEnabled(c.background));
        controller->setLifecycleState(c.state);
        controller->setActive(c.kitchenInFront);
        EXPECT_EQ(controller->canRingBell(), c.rings);
        const qsizetype before = newOrder->played.size();
        // Each case uses a new document id (n1, n2 and so on), so its order cannot pass for one
        // already seen. Sending Table 1 alone first gives the first case its baseline and takes
        // away the order of the case before, so the second snapshot adds exactly one order to a
        // board that is not empty.
        const QString id = QStringLiteral("n%1").arg(++n);
        snapshot({t1});
        snapshot({t1, tableOrder(id, "Take Away " + QString::number(n), {kitchenLine("Tea", 0)})});
        EXPECT_EQ(newOrder->played.size() - before, c.rings ? 1 : 0);
        if (c.rings) {
            EXPECT_EQ(newOrder->played.last().asset, BellSounds::kPhoneBell);
        }
        // Whatever rings or not, the new round blinks green.
        EXPECT_EQ(controller->blinkingKey(), id + "_0");
        EXPECT_EQ(controller->blinkColor(), KitchenOrdersController::kNewOrderBlink);
    }
}

TEST_F(KitchenOrdersControllerTest, PopUpOnlyWhileResumedWithTheKitchenInFront) {
    QSignalSpy popups(controller.get(), &KitchenOrdersController::newOrderPopupRequested);
    const TableOrder t1 = tableOrder("d1", "Table 1", {kitchenLine("Dal", 0)});
    snapshot({t1});
    snapshot({t1, tableOrder("d2", "Table 2", {kitchenLine("Tea", 0)})});
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first().first().value<TableGroup>().groupKey, "d2_0");
    // The Kitchen tab stays in front here, so only the lifecycle state can hold back the second
    // pop-up.
    controller->setLifecycleState(AppLifecycleState::inactive);
    snapshot({t1, tableOrder("d2", "Table 2", {kitchenLine("Tea", 0)}),
              tableOrder("d3", "Table 3", {kitchenLine("Tea", 0)})});
    EXPECT_EQ(popups.size(), 1);
    EXPECT_EQ(newOrder->played.size(), 2); // the background bell still rings
}

TEST_F(KitchenOrdersControllerTest, UpdatesServesAndRemovals) {
    const TableOrder t1 =
        tableOrder("d1", "Table 1", {kitchenLine("Dal", 0), kitchenLine("Roti", 0)});
    const TableOrder t2 = tableOrder("d2", "Table 2", {kitchenLine("Tea", 0)});
    snapshot({t1, t2});
    EXPECT_TRUE(newOrder->played.isEmpty()); // first snapshot silent
    EXPECT_TRUE(controller->blinkingKey().isEmpty());

    // A new round on a known order: update bell, yellow blink, its lines highlighted for 3 s.
    const TableOrder t1b = tableOrder(
        "d1", "Table 1",
        {kitchenLine("Dal", 0, false, Value(2)), kitchenLine("Roti", 0), kitchenLine("Naan", 1)});
    snapshot({t1b, t2});
    EXPECT_EQ(update->playedAssets(), QStringList{BellSounds::kUpdateBell});
    EXPECT_EQ(controller->blinkColor(), KitchenOrdersController::kUpdateBlink);
    // A highlight key is document, round and position within the round. Dal went from 1 to 2, so
    // "d1|0|0" is edited. Naan is third in the order but first in round 1, so it is "d1|1|0". Roti
    // did not change and gets no highlight.
    EXPECT_EQ(controller->lineHighlights(),
              (QHash<QString, KitchenLineHighlight>{{"d1|0|0", KitchenLineHighlight::edited},
                                                    {"d1|1|0", KitchenLineHighlight::newItem}}));
    // The round's blink has to be over by this time too, not only the line highlights.
    clock.advance(KitchenOrdersController::kHighlightMs);
    EXPECT_TRUE(controller->lineHighlights().isEmpty());
    EXPECT_TRUE(controller->blinkingKey().isEmpty());

    // Served on another device: the blue serve blink; no update bell.
    const TableOrder t2s = tableOrder("d2", "Table 2", {kitchenLine("Tea", 0, true)});
    // Only the served flag of Tea differs from the last snapshot, so the update bell's count stays
    // at the one ring from the new round.
    snapshot({t1b, t2s});
    EXPECT_EQ(controller->blinkingKey(), "d2_0");
    EXPECT_EQ(controller->blinkColor(), KitchenOrdersController::kServeBlink);
    EXPECT_EQ(update->played.size(), 1);

    // Removals: one delete bell per 2 s; a removal 1.5 s later rings nothing, 2.5 s later again.
    const TableOrder t3 = tableOrder("d3", "Table 3", {kitchenLine("Soup", 0)});
    const TableOrder t4 = tableOrder("d4", "Table 4", {kitchenLine("Soup", 0)});
    snapshot({t1b, t2s, t3, t4});
    // Table 1 goes at 0 ms and rings. Table 2 goes at 1500 ms, inside the spacing, and is silent.
    // Table 3 goes at 2500 ms and rings, which also shows that the silent removal did not restart
    // the spacing: only 1000 ms have passed since it. Table 4 stays so that the board is never
    // empty.
    snapshot({t2s, t3, t4});
    clock.advance(1500);
    snapshot({t3, t4});
    clock.advance(1000);
    snapshot({t4});
    EXPECT_EQ(removal->playedAssets(),
              (QStringList{BellSounds::kDeleteBell, BellSounds::kDeleteBell}));

    // Without the delete asset the update bell stands in at 0.52.
    removal->missingAssets.insert(BellSounds::kDeleteBell);
    clock.advance(2500);
    // Table 3 has to come back before it can be removed again. The clock has passed the spacing
    // since the last delete bell, so the spacing cannot silence this removal.
    snapshot({t3, t4});
    snapshot({t4});
    ASSERT_EQ(removal->played.size(), 3);
    EXPECT_EQ(removal->played.last().asset, BellSounds::kUpdateBell);
    EXPECT_DOUBLE_EQ(removal->played.last().rate, KitchenOrdersController::kDeleteFallbackRate);

    // The last order going gives an empty snapshot: no bell.
    clock.advance(2500);
    // The spacing has passed here as well, so the silence comes from the empty snapshot and not
    // from the last delete bell.
    snapshot({});
    EXPECT_EQ(removal->played.size(), 3);
}

// The limit is inclusive: a round 960 seconds old blinks and one 959 seconds old does not. The
// very first snapshot already starts this blink, unlike the bells, which stay silent on it.
TEST_F(KitchenOrdersControllerTest, DelayedRoundsBlinkFrom16Minutes) {
    const QDateTime now = clock.now();
    auto at = [&](qint64 secondsAgo) {
        return Value(Timestamp::fromDateTime(now.addSecs(-secondsAgo)));
    };
    Map late = kitchenLine("Dal", 0);
    late.insert("addedAt", at(16 * 60));
    Map almost = kitchenLine("Tea", 0);
    almost.insert("addedAt", at(15 * 60 + 59));
    snapshot({tableOrder("d1", "Table 1", {late}), tableOrder("d2", "Table 2", {almost})});
    EXPECT_EQ(controller->delayedBlinkKeys(), QSet<QString>{"d1_0"});
    EXPECT_TRUE(controller->delayedBlinkPhase());
    // Fourteen 450 ms ticks: seven phases on, then the blink ends (6.3 s).
    clock.advance(13 * KitchenOrdersController::kDelayedBlinkTickMs);
    // 13 ticks are 5850 ms and the blink is still on; the 14th, at 6300 ms, ends it.
    EXPECT_FALSE(controller->delayedBlinkKeys().isEmpty());
    clock.advance(KitchenOrdersController::kDelayedBlinkTickMs);
    EXPECT_TRUE(controller->delayedBlinkKeys().isEmpty());
    // The next minute tick starts it again, now for both.
    clock.advance(KitchenOrdersController::kMinuteTickMs - 14 * 450);
    // The 14 ticks took 6300 ms, so the remaining 53700 ms bring the clock to exactly one minute
    // after the start. Tea is then 1019 seconds old and past the limit too.
    EXPECT_EQ(controller->delayedBlinkKeys(), (QSet<QString>{"d1_0", "d2_0"}));
}

TEST_F(KitchenOrdersControllerTest, ScheduledOrderIsAnnouncedOnceWhenItBecomesDue) {
    const TableOrder t1 = tableOrder("d1", "Table 1", {kitchenLine("Dal", 0)});
    const QDateTime due = clock.now().addSecs(3600);
    const TableOrder future =
        tableOrder("f1", "Take Away 9", {kitchenLine("Thali", 0)},
                   {{"isFutureOrder", true}, {"scheduledAt", Value(Timestamp::fromDateTime(due))}});
    snapshot({t1});
    snapshot({t1, future});
    // An hour ahead is outside the reveal window, so the order is known to the board but neither
    // shown nor rung.
    EXPECT_TRUE(newOrder->played.isEmpty());
    EXPECT_EQ(controller->displayedRounds().size(), 1);
    // 50 minutes later, at 600 s before its time, the minute tick shows and announces it.
    clock.advance(50 * 60'000);
    // 3600 seconds less 3000 leaves exactly 600, which already counts as due. No snapshot arrives
    // in between, so the reveal comes from the minute tick alone.
    EXPECT_EQ(controller->displayedRounds().size(), 2);
    EXPECT_EQ(newOrder->played.size(), 1);
    clock.advance(5 * 60'000);
    snapshot({t1, future});
    // Neither five more minute ticks nor a repeated snapshot may announce the same order again.
    EXPECT_EQ(newOrder->played.size(), 1);

    // A scheduled order that is already due on arrival rings once, not again at the reveal.
    const TableOrder soon =
        tableOrder("f2", "Take Away 10", {kitchenLine("Tea", 0)},
                   {{"isFutureOrder", true},
                    {"scheduledAt", Value(Timestamp::fromDateTime(clock.now().addSecs(120)))}});
    // At 120 seconds before its time this order is inside the window on arrival, so it rings as a
    // new order. The minute tick that follows must find it already announced, and the count stays
    // at two.
    snapshot({t1, future, soon});
    EXPECT_EQ(newOrder->played.size(), 2);
    clock.advance(60'000);
    EXPECT_EQ(newOrder->played.size(), 2);
}

// Opening the page (or switching restaurant) onto a scheduled order that is already inside its
// reveal window: the first snapshot is the baseline and announces nothing.
TEST_F(KitchenOrdersControllerTest, FirstSnapshotWithADueScheduledOrderIsSilent) {
    QSignalSpy popups(controller.get(), &KitchenOrdersController::newOrderPopupRequested);
    // 300 seconds ahead is inside the 600-second window, so the order is shown at once.
    const auto dueOrder = [&](const QString& id) {
        return tableOrder(
            id, "Take Away " + id, {kitchenLine("Thali", 0)},
            {{"isFutureOrder", true},
             {"scheduledAt", Value(Timestamp::fromDateTime(clock.now().addSecs(300)))}});
    };
    snapshot({dueOrder("f1")});
    EXPECT_EQ(controller->displayedRounds().size(), 1);
    // Raising the revision is how the controller learns of a restaurant switch. It forgets its
    // rounds, so f2 is a new baseline and not a new order beside f1, and only one round is
    // displayed.
    m_env.session().scopeRevision.set(m_env.session().scopeRevision.value() + 1);
    snapshot({dueOrder("f2")});
    EXPECT_EQ(controller->displayedRounds().size(), 1);
    EXPECT_TRUE(newOrder->played.isEmpty());
    EXPECT_EQ(popups.count(), 0);
    EXPECT_TRUE(controller->blinkingKey().isEmpty());
}

TEST_F(KitchenOrdersControllerTest, CompletionNoticesReachAdminsOnly) {
    QSignalSpy notices(controller.get(), &KitchenOrdersController::completionNoticeReady);
    const TableOrder t1 = tableOrder("d1", "Table 1", {kitchenLine("Dal", 0)});
    const TableOrder noticed = tableOrder("d1", "Table 1", {kitchenLine("Dal", 0)},
                                          {{"orderCompletionNotifiedAt", Value(qint64(1000))},
                                           {"orderCompletionNotifiedBy", " Ravi "}});
    // A notice present when the order is first seen is ignored.
    setAdmin(true);
    snapshot({noticed});
    EXPECT_EQ(notices.size(), 0);
    // The notice fields go away and come back with a later time. The order is known by then, so
    // this time the notice counts.
    snapshot({t1});
    const TableOrder again = tableOrder("d1", "Table 1", {kitchenLine("Dal", 0)},
                                        {{"orderCompletionNotifiedAt", Value(qint64(2000))}});
    snapshot({again});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().at(0).toString(), "Table 1");
    // This notice carries no orderCompletionNotifiedBy, so the name falls back to "Staff".
    EXPECT_EQ(notices.first().at(1).toString(), "Staff");

    setAdmin(false);
    snapshot({noticed});
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(KitchenOrdersControllerTest, PriorityIsSetAndRemovedWithoutTouchingTheRevision) {
    // The priority is written to the database by document id, so this test needs a stored order
    // and no snapshot.
    putOrder("d1", {{"name", "Table 1"},
                    {"orderRevision", 3},
                    {"items", items({testing::TablesTestFixture::line("Dal", 0)})}});
    runTask(controller->setKitchenPriority("d1", true));
    Map stored = order("d1");
    EXPECT_EQ(stored.value("kitchenPriority"), Value(true));
    EXPECT_TRUE(stored.value("updatedAt").isTimestamp());
    EXPECT_EQ(stored.value("orderRevision"), Value(3));
    runTask(controller->setKitchenPriority("d1", false));
    stored = order("d1");
    EXPECT_FALSE(stored.contains("kitchenPriority")); // deleted, not false
    EXPECT_EQ(stored.value("orderRevision"), Value(3));
}

TEST_F(KitchenOrdersControllerTest, PaidDeliveryOrderIsServedThroughTheDeliveryService) {
    ZomatoBinding::dependencies();
    ui::NavigatorHost host; // where the message bar shows
    host.resize(800, 600);
    host.show();
    const Map zomato{{"name", "Zomato 41"},
                     {"source", "ZOMATO"},
                     {"isPaid", true},
                     {"kitchenPriority", true},
                     {"screenshotUrl", "https://media.example/41.png"},
                     {"createdAt", Value(Timestamp::fromDateTime(clock.now()))}};
    putOrder("z1", zomato);

    // Without the mark-as-delivered right, or with a category filter on, nothing happens.
    setAdmin(true);
    // The admin role alone is not enough: the profile must also carry the mark-as-delivered right.
    runTask(controller->markZomatoOrderServed("Zomato 41", "z1"));
    EXPECT_TRUE(m_env.exists(tablePath("z1")));
    // Works on a copy of the profile and sets it back, which keeps the admin role. The spaces
    // around the name are there to check the trimming in the bill's completedBy below.
    UserProfile profile = *m_env.session().profile.value();
    profile.allowMarkAsDelivered = true;
    profile.name = " Meera ";
    m_env.session().profile.set(profile);
    // The right is granted now, so the category filter is the only thing that can refuse the
    // serve.
    controller->setCategoryFilterActive([] { return true; });
    runTask(controller->markZomatoOrderServed("Zomato 41", "z1"));
    EXPECT_TRUE(m_env.exists(tablePath("z1")));

    // An empty function takes the filter check away again.
    controller->setCategoryFilterActive({});
    runTask(controller->markZomatoOrderServed("Zomato 41", "z1"));
    // Serving moves the order: its table document is gone and one bill appears among the
    // transactions.
    EXPECT_FALSE(m_env.exists(tablePath("z1")));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Zomato order served.");
    EXPECT_EQ(removal->played.size(), 1); // the delete bell starts the serve
    const docstore::QuerySnapshot bills =
        runTask(m_env.db().collection("restaurants/default/transactions").get());
    ASSERT_EQ(bills.size(), 1);
    EXPECT_EQ(bills.docs().first().data().value("completedBy"), Value("Meera"));

    // An order another device already removed still ends as served.
    ui::MessageBar::cancelAll();
    // The document no longer exists. The earlier message was cleared first, so the same text can
    // only come from this second call.
    runTask(controller->markZomatoOrderServed("Zomato 41", "z1"));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Zomato order served.");
}

} // namespace
} // namespace velmora
