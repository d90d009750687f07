/*
 * Checks how restaurant-scoped paths follow the shared session: a selected restaurant comes first,
 * then the profile's home restaurant, then the id "default". The tests change the session held by
 * env and compare the path strings that FirestorePaths builds from it. The legacy flag drops the
 * restaurant prefix from scoped paths, and ids that are empty or contain a slash end in a
 * StoreError.
 */
#include "app/core/firestore/firestore_paths.h"

#include "app/core/testing/core_test_environment.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class FirestorePathsTest : public ::testing::Test {
protected:
    testing::CoreTestEnvironment env;

    void setHome(std::optional<QString> home) {
        UserProfile profile;
        profile.uid = "u1";
        profile.role = "Staff";
        profile.restaurantId = home;
        env.session().profile.set(profile);
    }
};

TEST_F(FirestorePathsTest, DefaultRestaurantWithoutProfileOrSelection) {
    EXPECT_EQ(FirestorePaths::scoped("tables").path(), "restaurants/default/tables");
}

TEST_F(FirestorePathsTest, SelectionWinsOverHomeRestaurant) {
    setHome("r1");
    env.session().selectedRestaurantId = "r2";
    EXPECT_EQ(FirestorePaths::scoped("tables").path(), "restaurants/r2/tables");
    // An empty selection counts as no selection, so the path falls back to r1 just as it does
    // after reset().
    env.session().selectedRestaurantId = QString();
    EXPECT_EQ(FirestorePaths::scoped("tables").path(), "restaurants/r1/tables");
    env.session().selectedRestaurantId.reset();
    EXPECT_EQ(FirestorePaths::scopedDoc("stats", "summary").path(), "restaurants/r1/stats/summary");
    EXPECT_EQ(FirestorePaths::scopedSubCollection("c7").path(), "restaurants/r1/menus/c7/items");
}

TEST_F(FirestorePathsTest, LegacyLayoutUsesTopLevelCollections) {
    setHome("r1");
    env.session().selectedRestaurantId = "r2";
    env.session().useLegacyPaths = true;
    EXPECT_EQ(FirestorePaths::scoped("transactions").path(), "transactions");
    EXPECT_EQ(FirestorePaths::scopedSubCollection("c7").path(), "menus/c7/items");
    EXPECT_EQ(FirestorePaths::scopedDoc("stats", "summary").path(), "stats/summary");
    EXPECT_EQ(FirestorePaths::restaurant("r9").path(), "restaurants/r9");
    EXPECT_EQ(FirestorePaths::user("u9").path(), "users/u9");
}

TEST_F(FirestorePathsTest, EmptyOrNestedIdsCannotFormAPath) {
    // An empty home id still counts as present: it is not replaced by "default", so building the
    // path fails.
    setHome("");
    EXPECT_THROW(FirestorePaths::scoped("tables"), docstore::StoreError);
    EXPECT_THROW(FirestorePaths::user("a/b"), docstore::StoreError);
    EXPECT_THROW(FirestorePaths::user(""), docstore::StoreError);
}

} // namespace
} // namespace velmora
