/*
 * Runs observables, stored settings and timers through their public calls. Each test registers
 * callbacks that record what they receive, changes a value or lets time pass, and compares the
 * record with what should have arrived. Subscriptions and timer handles stay in local variables
 * because the tests also check what happens when they are cancelled, dropped or outlive their
 * source. One timer test moves a manual clock, the other waits for real time.
 */
#include "platform/ui/observable.h"

#include "platform/common/testing/manual_clock.h"
#include "platform/settings/testing/scoped_test_settings.h"
#include "platform/testing/test_support.h"
#include "platform/ui/setting_value.h"
#include "platform/ui/testing/manual_timers.h"
#include "platform/ui/timer.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(ObservableTest, NotifiesOnlyOnRealChangesAndStopsWithTheHandle) {
    Observable<QString> name{QStringLiteral("Table 1")};
    QStringList seen;
    auto subscription = name.listen([&](const QString& v) { seen << v; });
    EXPECT_FALSE(name.set(QStringLiteral("Table 1")));
    EXPECT_TRUE(name.set(QStringLiteral("Table 2")));
    // A refresh notifies even though the value is unchanged, which is why "Table 2" is expected
    // twice.
    name.refresh();
    subscription.cancel();
    name.set(QStringLiteral("Table 3"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Table 2"), QStringLiteral("Table 2")}));
}

TEST(ObservableTest, ListModifyAndBindingToAWidget) {
    ObservableSet<QString> selected;
    int calls = 0;
    auto* widget = new QWidget;
    selected.bind(widget, [&](const QSet<QString>&) { ++calls; });
    EXPECT_TRUE(selected.modify([](QSet<QString>& s) { s.insert(QStringLiteral("a")); }));
    EXPECT_FALSE(selected.modify([](QSet<QString>& s) { s.insert(QStringLiteral("a")); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(selected.listenerCount(), 1u);
    delete widget;
    EXPECT_EQ(selected.listenerCount(), 0u);
    // The set goes from {"a"} to empty, a real change, so an unchanged count proves that the bound
    // callback went away with the widget.
    selected.set({});
    EXPECT_EQ(calls, 1);
}

TEST(ObservableTest, ListenerMayUnsubscribeItselfAndSubscriptionMayOutliveTheValue) {
    Subscription outliving;
    {
        Observable<int> value{0};
        Subscription self;
        int calls = 0;
        // `self` is captured by reference because it receives its subscription only after listen()
        // returns, yet the callback must cancel that same handle.
        self = value.listen([&](const int&) {
            ++calls;
            self.cancel();
        });
        outliving = value.listen([](const int&) {});
        value.set(1);
        value.set(2);
        EXPECT_EQ(calls, 1);
    }
    outliving.cancel(); // the observable is gone: nothing happens
    SUCCEED();
}

TEST(SettingValueTest, SetterStoresBeforeItNotifies) {
    settings::testing::ScopedTestSettings scoped;
    SettingValue<bool> sound{QStringLiteral("kitchen_sound_enabled"), true};
    sound.load();
    EXPECT_TRUE(sound.value()) << "the default before anything was stored";
    // Empty means the listener never ran, which a plain bool could not tell from a stored false.
    std::optional<bool> storedWhenNotified;
    auto sub = sound.listen([&](const bool&) {
        // The fallback is true, so reading false here proves that the store was written before the
        // notification.
        storedWhenNotified = settings::SettingsStore::instance().getBool(
            QStringLiteral("kitchen_sound_enabled"), true);
    });
    EXPECT_TRUE(sound.set(false));
    ASSERT_TRUE(storedWhenNotified.has_value());
    EXPECT_FALSE(*storedWhenNotified);

    // A second process-wide value loads what the first one stored.
    SettingValue<bool> reloaded{QStringLiteral("kitchen_sound_enabled"), true};
    reloaded.load();
    EXPECT_FALSE(reloaded.value());
}

TEST(TimerTest, ManualClockFiresTimersInOrderAndHandlesCancel) {
    velmora::testing::ManualClock clock;
    testing::ManualTimerBackend timers(clock);
    QStringList fired;
    auto late = Timer::singleShot(300, [&] { fired << QStringLiteral("late"); });
    auto early = Timer::singleShot(100, [&] { fired << QStringLiteral("early"); });
    int ticks = 0;
    auto tick = Timer::periodic(60, [&] { ++ticks; });
    auto cancelled = Timer::singleShot(50, [&] { fired << QStringLiteral("cancelled"); });
    cancelled.cancel();
    // At 299 ms the 100 ms timer has fired and the 300 ms one is 1 ms short. The 60 ms timer has
    // ticked at 60, 120, 180 and 240; its fifth tick comes with the last millisecond.
    clock.advance(299);
    EXPECT_EQ(fired, QStringList{QStringLiteral("early")});
    EXPECT_TRUE(late.isActive());
    EXPECT_FALSE(early.isActive());
    clock.advance(1);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("early"), QStringLiteral("late")}));
    EXPECT_EQ(ticks, 5);
    tick = TimerHandle(); // dropping the handle stops it
    clock.advance(600);
    EXPECT_EQ(ticks, 5);
}

TEST(TimerTest, QtBackendRunsSingleShot) {
    bool fired = false;
    auto handle = Timer::singleShot(1, [&] { fired = true; });
    EXPECT_TRUE(velmora::testing::waitUntil([&] { return fired; }, 2000));
    EXPECT_FALSE(handle.isActive());
}

} // namespace
} // namespace velmora::ui
