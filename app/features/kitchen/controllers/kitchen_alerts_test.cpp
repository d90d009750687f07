/*
 * Checks what KitchenAlerts rings, shows and signals for each kind of decision, using fake bell
 * players, a manual clock and timers driven by it. The first test runs a table of cases through
 * apply, lets the deferred work run with settle, compares bells, blink, pop-ups and highlights,
 * then advances the clock to see them end. The second steps the clock between removals to pin down
 * the bell spacing and the substitute sound. Both build their input from one order, whose round
 * has the key d1_0.
 */
#include "app/features/kitchen/controllers/kitchen_alerts.h"

#include "app/features/orders/services/bell_sounds.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "platform/audio/testing/fake_bell_player.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/ui/service_registry.h"
#include "platform/ui/testing/manual_timers.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using audio::testing::FakeBellPlayer;
using docstore::Array;
using docstore::Map;
using docstore::Value;
using Kind = KitchenDecision::Kind;

// apply leaves blinks, highlights and the pop-up to afterFrame, so they cannot be read until the
// event loop has run. The repeated passes also handle events posted by the earlier ones.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// One order of Dal (the given quantity) and Tea, both in its first round.
KitchenTracking trackingOf(int dalQty, const QString& category = "Mains") {
    // Only the Dal quantity differs between trackingOf(1) and trackingOf(2), so an update from one
    // to the other yields one edited line, d1|0|0, and Tea stays unmarked.
    Array items{
        Value(Map{{"name", "Dal"}, {"qty", dalQty}, {"groupIndex", 0}, {"category", category}}),
        Value(Map{{"name", "Tea"}, {"qty", 1}, {"groupIndex", 0}, {"category", category}})};
    const TableOrder order =
        TableOrder::decode("d1", {{"name", "Table 1"}, {"items", Value(items)}});
    return KitchenTracking::of(kitchen_board::reconstructGroups(order, 1'700'000'000'000));
}

// Fills the fields for all kinds at once; apply reads those its kind needs. The keys must match
// the round and line that trackingOf builds, or the pop-up and gate lookups would find nothing.
KitchenDecision decision(Kind kind) {
    KitchenDecision d;
    d.kind = kind;
    d.key = "d1_0";
    d.updateKeys = {"d1_0"};
    d.serveEventKey = "d1:d1|0|0";
    d.servedLineIds = {"d1|0|0"};
    d.removedKeys = {"d1_0"};
    d.removedDocIds = {"d1"};
    return d;
}

// The alerts over a board whose answers each case sets, on a manual clock and timers, with
// fake players (the serve bell's among them).
class KitchenAlertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto serve = std::make_unique<FakeBellPlayer>();
        // The raw pointer is taken before ownership moves to the service; it is meant for use
        // until TearDown removes the service.
        servePlayer = serve.get();
        ui::Registry::put<ServeNotificationService>(
            std::make_unique<ServeNotificationService>(std::move(serve)));
    }
    void TearDown() override { ui::Registry::remove<ServeNotificationService>(); }

    // Declared before the timers, which are built on it, so that one advance moves both.
    velmora::testing::ManualClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 0))};
    ui::testing::ManualTimerBackend timers{clock};
    audio::testing::ScopedFakeBellPlayers players;
    FakeBellPlayer* servePlayer = nullptr;
};

// Each decision with what the board answers, and what the kitchen then hears and sees.
TEST_F(KitchenAlertsTest, DecisionsAndTheirEffects) {
    // Entries are filled by position, so the field order matters; omitted fields keep defaults
    // that describe bells allowed, the tab in front and no filter.
    struct Case {
        const char* name;
        Kind kind;
        bool canRing = true;
        bool inFront = true;
        bool preparationView = false;
        bool gatePasses = true;
        bool categoryFilter = false;
        QList<KitchenBellSound> bells;
        bool serveBell = false;
        QColor blink; // invalid: no blink
        int popups = 0;
        int highlights = 0;
    };
    // The removal outside the filter sets both a closed gate and categoryFilter, because
    // notifyRemoved asks the gate only with a filter on. New orders ask the gate either way, so
    // their case leaves categoryFilter false.
    const QList<Case> cases{
        {"new order",
         Kind::newOrder,
         true,
         true,
         false,
         true,
         false,
         {KitchenBellSound::newOrder},
         false,
         KitchenAlerts::kNewOrderBlink,
         1},
        {"new order outside the category filter: blinks and pops up, silent",
         Kind::newOrder,
         true,
         true,
         false,
         false,
         false,
         {},
         false,
         KitchenAlerts::kNewOrderBlink,
         1},
        {"new order in the background: rings, no pop-up",
         Kind::newOrder,
         true,
         false,
         false,
         true,
         false,
         {KitchenBellSound::newOrder},
         false,
         KitchenAlerts::kNewOrderBlink,
         0},
        {"new order while bells may not ring",
         Kind::newOrder,
         false,
         false,
         false,
         true,
         false,
         {},
         false,
         KitchenAlerts::kNewOrderBlink,
         0},
        {"update: edited line highlighted",
         Kind::update,
         true,
         true,
         false,
         true,
         false,
         {KitchenBellSound::update},
         false,
         KitchenAlerts::kUpdateBlink,
         0,
         1},
        {"serve",
         Kind::serve,
         true,
         true,
         false,
         true,
         false,
         {},
         true,
         KitchenAlerts::kServeBlink},
        {"removal", Kind::removal, true, true, false, true, false, {KitchenBellSound::removal}},
        {"removal of a round outside the category filter",
         Kind::removal,
         true,
         true,
         false,
         false,
         true,
         {}},
        {"new order in the preparation view: its own alerts",
         Kind::newOrder,
         true,
         true,
         true,
         true,
         false,
         {}},
        {"update in the preparation view", Kind::update, true, true, true, true, false, {}},
        {"removal in the preparation view still rings",
         Kind::removal,
         true,
         true,
         true,
         true,
         false,
         {KitchenBellSound::removal}},
        {"silent", Kind::silent},
        {"keep", Kind::keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New alerts for each case keep blink state and the removal spacing from carrying over.
        KitchenAlerts alerts({[&] { return c.canRing; }, [&] { return c.inFront; },
                              [&] { return c.preparationView; }, [&] { return c.categoryFilter; },
                              [&](const TableGroup*) { return c.gatePasses; },
                              [] { return false; }});
        alerts.initPlayers(true);
        QList<KitchenBellSound> rung;
        QObject::connect(&alerts, &KitchenAlerts::bellRung,
                         [&](KitchenBellSound sound) { rung.append(sound); });
        QSignalSpy popups(&alerts, &KitchenAlerts::newOrderPopupRequested);
        // The serve player is shared by all cases, so the count is compared with its value before
        // apply.
        const qsizetype servedBefore = servePlayer->played.size();
        alerts.apply(decision(c.kind), trackingOf(1), trackingOf(2));
        settle();
        EXPECT_EQ(rung, c.bells);
        EXPECT_EQ(servePlayer->played.size() - servedBefore, c.serveBell ? 1 : 0);
        EXPECT_EQ(alerts.blinkingKey(), c.blink.isValid() ? "d1_0" : "");
        // Without a blink the colour keeps its initial value, so it is compared only when one is
        // expected.
        if (c.blink.isValid()) {
            EXPECT_EQ(alerts.blinkColor(), c.blink);
        }
        EXPECT_EQ(popups.count(), c.popups);
        EXPECT_EQ(alerts.lineHighlights().size(), c.highlights);
        if (c.highlights > 0) {
            EXPECT_EQ(alerts.lineHighlights().value("d1|0|0"), KitchenLineHighlight::edited);
        }
        // Blinks and highlights end after 3 seconds.
        clock.advance(KitchenAlerts::kBlinkMs);
        EXPECT_TRUE(alerts.blinkingKey().isEmpty());
        EXPECT_TRUE(alerts.lineHighlights().isEmpty());
        clock.advance(KitchenAlerts::kDeleteBellSpacingMs);
    }
}

// Two removals 1.5 s apart ring one delete bell, a third 2.5 s after the first rings again;
// without the delete sound the update bell plays slowed down, and the rate is set back.
TEST_F(KitchenAlertsTest, DeleteBellSpacingAndFallback) {
    KitchenAlerts alerts({[] { return true; }, [] { return true; }, [] { return false; },
                          [] { return false; }, [](const TableGroup*) { return true; },
                          [] { return false; }});
    alerts.initPlayers(true);
    // initPlayers creates the players in the order new order, update, removal, so index 2 is the
    // delete bell's.
    FakeBellPlayer* removal = players.created.at(2);
    const KitchenTracking tracking = trackingOf(1);
    // A removal reads only the previous tracking, so the current one can be empty. Its bell rings
    // inside apply, so no settle is needed.
    alerts.apply(decision(Kind::removal), tracking, {});
    clock.advance(1500);
    alerts.apply(decision(Kind::removal), tracking, {});
    clock.advance(1000);
    alerts.apply(decision(Kind::removal), tracking, {});
    EXPECT_EQ(removal->playedAssets(),
              (QStringList{BellSounds::kDeleteBell, BellSounds::kDeleteBell}));
    removal->missingAssets.insert(BellSounds::kDeleteBell);
    // The last bell rang at 2500 ms; this moves to 4500 ms, a gap of exactly 2000 ms, which is no
    // longer too close.
    clock.advance(KitchenAlerts::kDeleteBellSpacingMs);
    alerts.apply(decision(Kind::removal), tracking, {});
    EXPECT_EQ(removal->played.last().asset, BellSounds::kUpdateBell);
    // The played entry holds the rate at the moment of play, 0.52; the player's own rate is back
    // at 1.0 afterwards.
    EXPECT_DOUBLE_EQ(removal->played.last().rate, KitchenAlerts::kDeleteFallbackRate);
    EXPECT_DOUBLE_EQ(removal->rate, 1.0);
}

} // namespace
} // namespace velmora
