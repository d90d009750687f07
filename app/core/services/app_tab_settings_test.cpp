/*
 * Checks how stored names turn into a tab mode and in which order a change is stored and
 * announced. Both tests use scoped settings, but the observed value belongs to the process and
 * carries over between them.
 */
#include "app/core/services/app_tab_settings.h"

#include "platform/settings/testing/scoped_test_settings.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppTabSettingsTest, StoredNamesParseExactly) {
    settings::testing::ScopedTestSettings scoped;
    struct Case {
        std::optional<QString> stored;
        AppTabMode expected;
    };
    // KitchenOnly differs from a valid name only in its capital K, so the match must be
    // case-sensitive and fall back to both tabs.
    const Case cases[] = {
        {std::nullopt, AppTabMode::dashboardAndKitchen},
        {QStringLiteral("KitchenOnly"), AppTabMode::dashboardAndKitchen},
        {QStringLiteral("kitchenOnly"), AppTabMode::kitchenOnly},
        {QStringLiteral("dashboardOnly"), AppTabMode::dashboardOnly},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            scoped.store().setString(QLatin1String(AppTabSettings::kKey), *c.stored);
        } else {
            scoped.store().remove(QLatin1String(AppTabSettings::kKey));
        }
        testing::runTask(AppTabSettings::load());
        EXPECT_EQ(AppTabSettings::mode().value(), c.expected)
            << c.stored.value_or("none").toStdString();
    }
}

TEST(AppTabSettingsTest, SetModeStoresThenNotifies) {
    settings::testing::ScopedTestSettings scoped;
    std::optional<QString> storedWhenNotified;
    // Reads the store inside the notification: an announcement made before the write would capture
    // the older content.
    auto sub = AppTabSettings::mode().listen([&](AppTabMode) {
        storedWhenNotified = scoped.store().getString(QLatin1String(AppTabSettings::kKey));
    });
    testing::runTask(AppTabSettings::setMode(AppTabMode::kitchenOnly));
    EXPECT_EQ(storedWhenNotified, "kitchenOnly");
    EXPECT_EQ(testing::runTask(AppTabSettings::getMode()), AppTabMode::kitchenOnly);
    // Puts the shared value back to its default for later tests.
    testing::runTask(AppTabSettings::setMode(AppTabMode::dashboardAndKitchen));
}

} // namespace
} // namespace velmora
