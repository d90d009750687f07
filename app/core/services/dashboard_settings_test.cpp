/*
 * Checks the two defaults on fresh settings and then that each setter's value reaches the store,
 * with the ringtone switch also watched for the order of storing and notifying. The switches are
 * shared by the process, so the test returns both to their defaults at its end.
 */
#include "app/core/services/dashboard_settings.h"

#include "platform/settings/testing/scoped_test_settings.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

TEST(DashboardSettingsTest, DefaultsAndStoreFirstSetters) {
    settings::testing::ScopedTestSettings scoped;
    runTask(DashboardSettings::load());
    EXPECT_TRUE(DashboardSettings::serveRingtoneEnabled().value());
    EXPECT_FALSE(DashboardSettings::orderCompletionNotificationEnabled().value());

    std::optional<bool> storedWhenNotified;
    // A notification sent before the write would still read true here instead of the new false.
    auto sub = DashboardSettings::serveRingtoneEnabled().listen([&](bool) {
        storedWhenNotified = scoped.store().getBool(DashboardSettings::kServeRingtoneKey, true);
    });
    runTask(DashboardSettings::setServeRingtoneEnabled(false));
    EXPECT_EQ(storedWhenNotified, false);
    EXPECT_FALSE(runTask(DashboardSettings::getServeRingtoneEnabled()));
    EXPECT_FALSE(DashboardSettings::serveRingtoneEnabled().value());
    runTask(DashboardSettings::setOrderCompletionNotificationEnabled(true));
    EXPECT_TRUE(runTask(DashboardSettings::getOrderCompletionNotificationEnabled()));
    runTask(DashboardSettings::setServeRingtoneEnabled(true));
    runTask(DashboardSettings::setOrderCompletionNotificationEnabled(false));
}

} // namespace
} // namespace velmora
