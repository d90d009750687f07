/*
 * Checks when the serve and completion bells ring, at two levels. The rule tests use a fake player
 * that records each sound and a manual clock, so repeat windows and suppressions are stepped
 * through without waiting. The real-player tests listen at a sound server instead and must wait
 * for silence between sounds. The last tests cover the completion alert service, whose behaviour
 * depends on whether the application is in the foreground.
 */
#include "app/features/orders/services/serve_notification_service.h"

#include "app/features/orders/services/bell_sounds.h"
#include "app/features/orders/services/order_completion_alert_service.h"
#include "app/features/orders/widgets/order_completion_notification_dialog.h"
#include "platform/audio/media_bell_player.h"
#include "platform/audio/testing/fake_bell_player.h"
#include "platform/audio/testing/sound_server_probe.h"
#include "platform/common/detached_task.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using audio::testing::FakeBellPlayer;
using audio::testing::SoundServerProbe;

class ServeNotificationServiceTest : public ::testing::Test {
protected:
    ServeNotificationServiceTest() {
        auto player = std::make_unique<FakeBellPlayer>();
        // Ownership moves to the service on the next line; this raw pointer stays usable only
        // while m_service keeps its player.
        m_player = player.get();
        m_service = std::make_unique<ServeNotificationService>(std::move(player));
    }
    // Rings as the dashboard. The default id is in no suppression, so only the event key and the
    // clock decide the outcome.
    void ring(const QString& eventKey, const QSet<QString>& ids = {"D|0|0"}) {
        m_service->tryPlayServeAlert(true, eventKey, false, ids);
    }

    // Declared before m_service, so it is destroyed after it and the service has this clock for
    // its whole life.
    testing::ManualClock m_clock;
    FakeBellPlayer* m_player = nullptr;
    std::unique_ptr<ServeNotificationService> m_service;
};

TEST_F(ServeNotificationServiceTest, OneServeEventRingsAtMostOncePerTwoSeconds) {
    ring("D|t1");
    m_clock.advance(1500);
    // 1500 ms after the first ring is inside the 2000 ms window, so the count stays at 1.
    ring("D|t1");
    EXPECT_EQ(m_player->played.size(), 1);
    ring("D|t2"); // another event rings at once
    EXPECT_EQ(m_player->played.size(), 2);
    // D|t2 rang at 1500 and the clock now reads 4000, so the same key is past its window.
    m_clock.advance(2500);
    ring("D|t2");
    EXPECT_EQ(m_player->played.size(), 3);
    EXPECT_EQ(m_player->played[0].asset, BellSounds::kServeBell);
    EXPECT_DOUBLE_EQ(m_player->played[0].rate, 1.0);
    EXPECT_EQ(m_player->played[0].releaseMode, audio::ReleaseMode::stop);
}

TEST_F(ServeNotificationServiceTest, ThisDevicesOwnServesStaySilentForEightSeconds) {
    m_service->suppressLocalServe({TableItemKey("D", 1, 0), TableItemKey("D", 1, 1)});
    // D|1|1 is suppressed and X|0|0 is not; the one match is enough to silence the alert.
    m_service->tryPlayServeAlert(false, "e1", true, {"D|1|1", "X|0|0"});
    EXPECT_TRUE(m_player->played.isEmpty());
    // X|0|0 alone matches no suppression, so it rings although it was part of the silenced alert.
    m_service->tryPlayServeAlert(false, "e2", true, {"X|0|0"});
    EXPECT_EQ(m_player->played.size(), 1);
    // An alert without item ids cannot match a suppression, even while one is active.
    EXPECT_FALSE(m_service->shouldSkipServeSound({}));
    m_clock.advance(8000); // expiresAt is not after now: expired
    EXPECT_FALSE(m_service->shouldSkipServeSound({"D|1|1"}));
}

TEST_F(ServeNotificationServiceTest, NoCallerFlagOrAMissingBellAsset) {
    // Neither the dashboard nor the kitchen asks for the bell, so the alert ends before the
    // suppressions and the window are looked at.
    m_service->tryPlayServeAlert(false, "e1", false, {"D|0|0"});
    EXPECT_TRUE(m_player->played.isEmpty());

    m_player->missingAssets.insert(BellSounds::kServeBell);
    ring("e2");
    ASSERT_EQ(m_player->played.size(), 1);
    EXPECT_EQ(m_player->played[0].asset, BellSounds::kPhoneBell);
    EXPECT_DOUBLE_EQ(m_player->played[0].rate, ServeNotificationService::kFallbackRate);
    // The recorded sound keeps the fallback rate, while the player itself is back at normal speed
    // for the next bell.
    EXPECT_DOUBLE_EQ(m_player->rate, 1.0);

    // A bell that cannot play must not disturb the caller: ring() catches the exception and logs
    // it.
    m_player->failPlay = true;
    EXPECT_NO_THROW(ring("e3"));
}

// The bells through the real player, heard at the sound server (a null sink in tests).
class RealBellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio::AudioAssets::setRoot(QStringLiteral(VELMORA_SOURCE_DIR "/assets"));
        // A fatal failure in SetUp keeps the test body from running, so a machine without a sound
        // server reports this message instead of a missing bell.
        ASSERT_TRUE(SoundServerProbe::available()) << "no sound server to play into";
        // A sound still playing from an earlier test would otherwise be taken for the bell under
        // test.
        SoundServerProbe::waitForSilence(3000);
    }
    void TearDown() override { audio::AudioAssets::setRoot({}); }
};

// Serves one after another, each a new event: every one of them rings, not just the first.
TEST_F(RealBellsTest, EveryServeOfASeriesRings) {
    ServeNotificationService service(std::make_unique<audio::MediaBellPlayer>());
    for (int serve = 0; serve < 4; ++serve) {
        SCOPED_TRACE(serve);
        // A new line and a new event key on each pass keep the repeat window out of play, however
        // quickly the bells follow each other.
        const QString line = QStringLiteral("D|0|%1").arg(serve);
        service.tryPlayServeAlert(true, QStringLiteral("D:") + line, false, {line});
        EXPECT_TRUE(SoundServerProbe::waitForPlaying());
        // Without this wait the next pass could hear the tail of this bell and succeed without a
        // ring of its own.
        SoundServerProbe::waitForSilence(3000);
    }
}

// The "Order Completed" dialog rings the completion bell the application ships.
TEST_F(RealBellsTest, CompletionDialogRings) {
    ui::NavigatorHost host;
    host.show();
    // Runs detached so that the test can go on to listen while the dialog is up; clearing the
    // navigator afterwards takes it down.
    runDetached(OrderCompletionNotificationDialog::show("Table 4", "Asha"), "test");
    EXPECT_TRUE(SoundServerProbe::waitForPlaying());
    ui::Navigator::root().clear();
}

TEST(OrderCompletionAlertServiceTest, BackgroundNoticesRingOncePerKey) {
    testing::ManualClock clock;
    auto player = std::make_unique<FakeBellPlayer>();
    FakeBellPlayer* fake = player.get();
    OrderCompletionAlertService service(std::move(player));

    // While the lifecycle state is untouched, the call flagged true is answered with true, the
    // other with false, and neither plays a sound.
    EXPECT_TRUE(service.handleNotify(true, "Table 1|1000", "Asha", "Table 1"));
    EXPECT_FALSE(service.handleNotify(false, "Table 1|1000", "Asha", "Table 1"));
    EXPECT_TRUE(fake->played.isEmpty());

    // Once hidden, the same call answers false and the bell rings instead.
    service.setLifecycleState(ui::AppLifecycleState::hidden);
    EXPECT_FALSE(service.handleNotify(true, "Table 1|1000", "Asha", "Table 1"));
    // The same key is silent 1000 ms after its ring and rings again at 2500 ms.
    clock.advance(1000);
    EXPECT_FALSE(service.handleNotify(true, "Table 1|1000", "Asha", "Table 1"));
    ASSERT_EQ(fake->played.size(), 1);
    EXPECT_EQ(fake->played[0].asset, BellSounds::kCompleteBell);
    EXPECT_TRUE(fake->context.alarmUsage);
    clock.advance(1500);
    service.handleNotify(true, "Table 1|1000", "Asha", "Table 1");
    EXPECT_EQ(fake->played.size(), 2);
}

TEST(OrderCompletionAlertServiceTest, FollowsTheApplicationLifecycle) {
    auto& lifecycle = ui::AppLifecycle::instance();
    // The lifecycle object is shared by the whole process, so it is reset before and after the
    // test to keep its state from leaking into others.
    lifecycle.resetForTesting();
    OrderCompletionAlertService service(std::make_unique<FakeBellPlayer>());
    service.onInit();
    lifecycle.setState(ui::AppLifecycleState::inactive);
    EXPECT_EQ(service.lifecycleState(), ui::AppLifecycleState::inactive);
    EXPECT_FALSE(service.handleNotify(true, "k", "", ""));
    service.onClose();
    // The service was closed before this change, so it must keep the last state it saw.
    lifecycle.setState(ui::AppLifecycleState::resumed);
    EXPECT_EQ(service.lifecycleState(), ui::AppLifecycleState::inactive);
    lifecycle.resetForTesting();
}

} // namespace
} // namespace velmora
