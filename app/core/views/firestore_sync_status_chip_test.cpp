/*
 * Drives the chip through the sync service and checks its text and visibility, including that a
 * state set for another channel leaves it alone.
 */
#include "app/core/views/firestore_sync_status_chip.h"

#include "app/core/testing/core_test_environment.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FirestoreSyncStatusChipTest, ShowsNothingWhileLiveAndTheStateOtherwise) {
    // The environment comes first, because both the next line and the chip's constructor look the
    // service up in the registry.
    testing::CoreTestEnvironment env;
    auto& service = ui::Registry::find<FirestoreSyncStatusService>();
    FirestoreSyncStatusChip chip(FirestoreSyncChannel::kitchen);
    EXPECT_EQ(chip.text(), QStringLiteral("Connecting\u2026"));
    service.setStatus(FirestoreSyncChannel::kitchen, FirestoreSyncState::live);
    EXPECT_TRUE(chip.isHidden());
    EXPECT_EQ(chip.text(), "");
    service.setStatus(FirestoreSyncChannel::dashboard, FirestoreSyncState::reconnecting);
    EXPECT_TRUE(chip.isHidden()); // another page's state
    service.setStatus(FirestoreSyncChannel::kitchen, FirestoreSyncState::reconnecting);
    EXPECT_EQ(chip.text(), QStringLiteral("Reconnecting\u2026"));
}

} // namespace
} // namespace velmora
