#include "platform/common/app_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

TEST(AppErrorTest, MessageDropsLeadingExceptionPrefix) {
    struct Case {
        QString raised;
        QString shown;
    };
    const Case cases[] = {
        {"Exception: Restaurant not found", "Restaurant not found"},
        {"Restaurant not found", "Restaurant not found"},
        {"Wrapped Exception: kept", "Wrapped Exception: kept"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorMessage(AppError(c.raised)), c.shown);
    }
    EXPECT_EQ(errorMessage(std::runtime_error("Exception: plain")), "plain");
}

} // namespace
} // namespace velmora
