/*
 * Checks the tax rates, the staff edit limit and the order permissions against a test session and
 * document store. signInAs() sets the profile and holdRestaurant() the session's restaurant, while
 * setDoc() writes only the document, so a test can make the two differ and see which one a service
 * used. The time-based tests fix the present with a ManualClock, which makes ages exact.
 */
#include "app/core/services/staff_order_edit_permission.h"
#include "app/features/settings/services/staff_permission_settings_service.h"
#include "app/features/settings/services/tax_settings_service.h"

#include "app/core/testing/core_test_environment.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using testing::runTask;

// A signed-in profile of the given role on restaurant "r1" over a real embedded store.
class StaffRightsTest : public ::testing::Test {
protected:
    // The default links the profile to "r1". Passing QString() gives an id that is present but
    // empty, which the services treat as no linked restaurant.
    void signInAs(const QString& role, bool allowMarkAsDelivered = false,
                  std::optional<QString> restaurantId = QStringLiteral("r1")) {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = role;
        profile.restaurantId = restaurantId;
        profile.allowMarkAsDelivered = allowMarkAsDelivered;
        env.session().profile.set(profile);
    }
    // Replaces the session's restaurant without writing a document, and so decides whether the
    // services answer from the session.
    void holdRestaurant(double cgst, double sgst, int limit) {
        Restaurant r;
        r.id = QStringLiteral("r1");
        r.cgstPercentage = cgst;
        r.sgstPercentage = sgst;
        r.staffEditDeleteLimitMinutes = limit;
        env.session().currentRestaurant.set(r);
    }

    // GoogleTest builds a new fixture object for each test, so no session or document carries
    // over.
    testing::CoreTestEnvironment env;
};

TEST_F(StaffRightsTest, TaxRatesComeFromTheSessionOrTheRestaurantDocument) {
    signInAs("Admin");
    env.setDoc("restaurants/r1", {{"name", "R"}, {"cgstPercentage", 9}, {"sgstPercentage", 1.5}});
    EXPECT_EQ(runTask(TaxSettingsService::load()), (TaxSettings{9.0, 1.5}));

    // The document still says 9 and 1.5, so getting 2.5 twice shows that the session's rates win.
    holdRestaurant(2.5, 2.5, 0);
    EXPECT_EQ(runTask(TaxSettingsService::load()), (TaxSettings{2.5, 2.5})); // no read

    // Dropping the held restaurant sends load() back to the document, where missing rates count as
    // 0.
    env.session().currentRestaurant.set(std::nullopt);
    env.setDoc("restaurants/r1", {{"name", "R"}});
    EXPECT_EQ(runTask(TaxSettingsService::load()), (TaxSettings{0, 0}));
    // A rate stored as text is an error, not a 5.
    env.setDoc("restaurants/r1", {{"cgstPercentage", "5"}});
    EXPECT_THROW(runTask(TaxSettingsService::load()), AppError);

    // Without a restaurant id, loading gives zero rates while saving has to throw.
    signInAs("Admin", false, QString());
    EXPECT_EQ(runTask(TaxSettingsService::load()), (TaxSettings{0, 0}));
    try {
        runTask(TaxSettingsService::save(5, 5));
        FAIL() << "saved without a restaurant";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "No restaurant linked to save tax settings.");
    }
}

TEST_F(StaffRightsTest, SavingRatesMergesAndUpdatesTheSession) {
    signInAs("Admin");
    // The name and the limit are fields that saving rates does not set; the name must survive the
    // merge into the document.
    env.setDoc("restaurants/r1", {{"name", "Kept"}, {"staffEditDeleteLimitMinutes", 10}});
    holdRestaurant(0, 0, 10);
    runTask(TaxSettingsService::save(6, 6.5));
    const Map stored = env.getDoc("restaurants/r1");
    EXPECT_EQ(stored.value("name").toString(), "Kept");
    EXPECT_DOUBLE_EQ(stored.value("sgstPercentage").toDouble(), 6.5);
    EXPECT_TRUE(stored.value("updatedAt").isTimestamp());
    EXPECT_DOUBLE_EQ(env.session().currentRestaurant.value()->cgstPercentage, 6.0);
    // The session's copy must change only in its rates, so the limit of 10 stays.
    EXPECT_EQ(env.session().currentRestaurant.value()->staffEditDeleteLimitMinutes, 10);
}

TEST_F(StaffRightsTest, EditLimitIsStoredAsAWholeNumberNeverBelowZero) {
    signInAs("Admin");
    // 12.7 tells cutting from rounding: the result must be 12, not 13.
    env.setDoc("restaurants/r1", {{"name", "R"}, {"staffEditDeleteLimitMinutes", 12.7}});
    EXPECT_EQ(runTask(StaffPermissionSettingsService::loadEditDeleteLimitMinutes()), 12);
    runTask(StaffPermissionSettingsService::saveEditDeleteLimitMinutes(-5));
    EXPECT_EQ(env.getDoc("restaurants/r1").value("staffEditDeleteLimitMinutes").toInt(-1), 0);
    // From here the session holds a restaurant, so saving 15 changes that copy and the next load
    // answers from it.
    holdRestaurant(0, 0, 0);
    runTask(StaffPermissionSettingsService::saveEditDeleteLimitMinutes(15));
    EXPECT_EQ(env.session().currentRestaurant.value()->staffEditDeleteLimitMinutes, 15);
    EXPECT_EQ(runTask(StaffPermissionSettingsService::loadEditDeleteLimitMinutes()), 15);

    signInAs("Admin", false, QString());
    try {
        runTask(StaffPermissionSettingsService::saveEditDeleteLimitMinutes(3));
        FAIL() << "saved without a restaurant";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "No restaurant linked to save permission settings.");
    }
}

TEST_F(StaffRightsTest, StaffMayModifyUpToTheLimitInclusiveToTheMicrosecond) {
    testing::ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(12, 30)));
    const Timestamp now = Timestamp::fromDateTime(clock.now());
    // Builds a stamp the given seconds before now; extraNanos moves it further back by borrowing
    // one second. before(600, 1000) gives 601 seconds back plus 999,999,000 ns, which is
    // 600.000001 seconds ago. The nanoseconds stay below a full second because the clock stands on
    // a whole one.
    auto before = [&](qint64 seconds, qint32 extraNanos) {
        Timestamp t{now.seconds - seconds, now.nanos};
        if (extraNanos > 0) { // further back by extraNanos
            t.seconds -= 1;
            t.nanos += 1'000'000'000 - extraNanos;
        }
        return std::optional<Timestamp>(t);
    };
    signInAs("Staff");
    holdRestaurant(0, 0, 10);
    struct Case {
        const char* label;
        std::optional<Timestamp> addedAt;
        bool expected;
    };
    // The limit is 10 minutes, or 600 seconds: exactly 600 is still allowed and one microsecond
    // more is not. A missing stamp is allowed, and so is one 60 seconds ahead, made with a
    // negative age.
    const Case cases[] = {
        {"9:59 ago", before(599, 0), true},
        {"10:00 ago", before(600, 0), true},
        {"10:00 + 1 us ago", before(600, 1000), false},
        {"no send time", std::nullopt, true},
        {"in the future", before(-60, 0), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StaffOrderEditPermission::canModify(c.addedAt), c.expected) << c.label;
    }

    // A limit of 0 refuses staff even where no stamp exists, the case allowed above under a limit
    // of 10.
    holdRestaurant(0, 0, 0);
    EXPECT_FALSE(StaffOrderEditPermission::canModify(std::optional<Timestamp>()));
    EXPECT_FALSE(StaffOrderEditPermission::canModifyLatestGroup({}));

    // The limit is still 0 here, so it is the Admin role alone that lets an hour-old line through.
    signInAs("Admin");
    EXPECT_TRUE(StaffOrderEditPermission::canModify(before(3600, 0)));
    EXPECT_TRUE(
        StaffOrderEditPermission::canModifyItems({OrderLine(Map{{"addedAt", *before(3600, 0)}})}));
    EXPECT_TRUE(StaffOrderEditPermission::canModifyLatestGroup({OrderRound()}));
}

TEST_F(StaffRightsTest, LinesDecideByTheirNewestStampOrTheLastRoundsFirstLine) {
    // At 12:14 a noon stamp is 14 minutes old and a 12:05 stamp 9, so the limit of 10 falls
    // between them.
    testing::ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(12, 14)));
    signInAs("Staff");
    holdRestaurant(0, 0, 10);
    const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0));
    const QDateTime fivePast(QDate(2024, 3, 1), QTime(12, 5));
    // The stamps come as a Timestamp, a date-time and a text. The text "12:30" must be ignored;
    // read as a time, it would be the newest.
    const QList<OrderLine> lines{OrderLine(Map{{"addedAt", Timestamp::fromDateTime(noon)}}),
                                 OrderLine(Map{{"addedAt", fivePast}}),
                                 OrderLine(Map{{"addedAt", "12:30"}})};
    EXPECT_EQ(StaffOrderEditPermission::latestAddedAtFromItems(lines),
              Timestamp::fromDateTime(fivePast));
    EXPECT_TRUE(StaffOrderEditPermission::canModifyItems(lines)); // 9 minutes after 12:05
    // A line without a stamp gives no age to measure, so staff may change it.
    EXPECT_TRUE(StaffOrderEditPermission::canModifyItems({OrderLine(Map{{"name", "undated"}})}));

    // The first line of the last round decides, even when a later line is newer.
    const QList<OrderRound> groups{
        OrderRound::ofMaps(0, {Map{{"addedAt", fivePast}}}),
        OrderRound::ofMaps(1, {Map{{"addedAt", noon}}, Map{{"addedAt", fivePast}}})};
    EXPECT_FALSE(StaffOrderEditPermission::canModifyLatestGroup(groups));
    // The empty last round decides and has no stamp, so the answer is yes; the noon round before
    // it would have been refused.
    EXPECT_TRUE(StaffOrderEditPermission::canModifyLatestGroup(
        {OrderRound::ofMaps(0, {Map{{"addedAt", noon}}}), OrderRound()}));
}

TEST_F(StaffRightsTest, MarkingDeliveredNeedsTheUsersOwnRight) {
    EXPECT_FALSE(MarkAsDeliveredPermission::canMarkAsDelivered()); // no profile
    // The Admin role does not stand in for the profile's own flag, although isAdmin() is true for
    // the same profile.
    signInAs("Admin", false);
    EXPECT_FALSE(MarkAsDeliveredPermission::canMarkAsDelivered());
    EXPECT_TRUE(StaffOrderEditPermission::isAdmin());
    // The reverse case: the flag is enough for a Staff profile, and it does not make that user an
    // admin.
    signInAs("Staff", true);
    EXPECT_TRUE(MarkAsDeliveredPermission::canMarkAsDelivered());
    EXPECT_FALSE(StaffOrderEditPermission::isAdmin());
}

} // namespace
} // namespace velmora
