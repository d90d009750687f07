/*
 * Pins both rules for removing the "Exception: " prefix with tables of raised and shown texts, and
 * runs the second rule through a real throw and catch as well.
 */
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
    // Not an AppError, so its text comes from what().
    EXPECT_EQ(errorMessage(std::runtime_error("Exception: plain")), "plain");
}

TEST(AppErrorTest, ShownMessageDropsFirstExceptionPrefixWherever) {
    struct Case {
        QString raised;
        QString shown;
    };
    // One prefix goes at most. In "Wrapped Exception: cause" the 11 characters from index 8 are
    // cut, and the doubled prefix keeps its second half.
    const Case cases[] = {
        {"Exception: Restaurant not found", "Restaurant not found"},
        {"Wrapped Exception: cause", "Wrapped cause"},
        {"Exception: Exception: twice", "Exception: twice"},
        {"No prefix", "No prefix"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorMessage(AppError(c.raised), ExceptionPrefix::firstOccurrence), c.shown);
        try {
            throw AppError(c.raised);
        } catch (...) {
            EXPECT_EQ(currentErrorMessage(ExceptionPrefix::firstOccurrence), c.shown);
        }
    }
}

} // namespace
} // namespace velmora
