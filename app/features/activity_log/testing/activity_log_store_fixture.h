#pragma once

#include "app/core/models/user_profile.h"
#include "app/core/services/restaurant_session.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmora::testing {

// An embedded store on a temporary file as the process database, a restaurant session scoped
// to restaurant "r1", and a manual clock (server timestamps take its time).
class ActivityLogStoreFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    RestaurantSession& session();
    void signIn(const QString& uid, const std::optional<QString>& name, const QString& email);

    // Adds an entry the way the service writes one, at the clock's current time.
    void addEntry(const docstore::Map& fields);
    // Every activity_logs document of the restaurant, newest first.
    QList<docstore::DocumentSnapshot> allEntries();

    QTemporaryDir m_dir;
    std::shared_ptr<docstore::LocalStore> m_store;
    std::unique_ptr<ManualClock> m_clock;
};

} // namespace velmora::testing
