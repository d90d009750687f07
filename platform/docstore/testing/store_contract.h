#pragma once

// The behaviour every document-store host must show, written against the client API only.
// A host's test instantiates it:
//
//   INSTANTIATE_TEST_SUITE_P(LocalStore, StoreContractTest,
//                            ::testing::Values(StoreContractHost{"local", create, second}),
//                            storeContractHostName);

#include "platform/docstore/docstore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace velmora::docstore::testing {

struct StoreContractHost {
    std::string name;
    // A store over a fresh, empty database.
    std::function<std::shared_ptr<Store>()> create;
    // Another client of the same database (as another device or process would be).
    std::function<std::shared_ptr<Store>(const std::shared_ptr<Store>&)> connectSecond;
};

inline void PrintTo(const StoreContractHost& host, std::ostream* out) {
    *out << host.name;
}

std::string storeContractHostName(const ::testing::TestParamInfo<StoreContractHost>& info);

class StoreContractTest : public ::testing::TestWithParam<StoreContractHost> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits (bounded) until the predicate holds, processing events.
    static bool eventually(const std::function<bool()>& predicate, int timeoutMs = 5000);

    std::shared_ptr<Store> m_store;
    std::unique_ptr<Firestore> m_db;
};

} // namespace velmora::docstore::testing
