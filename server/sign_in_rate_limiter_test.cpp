#include "server/sign_in_rate_limiter.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

SignInRateLimiter limiter(int burst, double perSecond, std::size_t maxAddresses = 100) {
    return SignInRateLimiter(SignInRateLimiter::Options{burst, perSecond, maxAddresses});
}

TEST(SignInRateLimiter, ABurstThenTheRateForEachAddressOnItsOwn) {
    auto l = limiter(3, 2.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(l.tryAcquire("10.0.0.1", 1000)) << i;
    }
    EXPECT_FALSE(l.tryAcquire("10.0.0.1", 1000));
    EXPECT_TRUE(l.tryAcquire("10.0.0.2", 1000)) << "another address has its own budget";
    EXPECT_FALSE(l.tryAcquire("10.0.0.1", 1400)) << "0.8 of an attempt refilled";
    EXPECT_TRUE(l.tryAcquire("10.0.0.1", 1500));
    EXPECT_FALSE(l.tryAcquire("10.0.0.1", 1500));
    // Never more than the burst, however long the address waited.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(l.tryAcquire("10.0.0.1", 100'000)) << i;
    }
    EXPECT_FALSE(l.tryAcquire("10.0.0.1", 100'000));
    // A clock that steps back refills nothing and takes nothing away.
    EXPECT_FALSE(l.tryAcquire("10.0.0.1", 50'000));
}

TEST(SignInRateLimiter, CorrectSignInsGiveTheirAttemptBack) {
    auto l = limiter(3, 0.5);
    // Wrong passwords for one account use up two attempts ...
    EXPECT_TRUE(l.tryAcquire("10.0.0.1", 0));
    EXPECT_TRUE(l.tryAcquire("10.0.0.1", 0));
    // ... the other accounts of the address sign in as often as they need.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(l.tryAcquire("10.0.0.1", 0)) << i;
        l.succeeded("10.0.0.1", 0);
    }
    EXPECT_TRUE(l.tryAcquire("10.0.0.1", 0));
    EXPECT_FALSE(l.tryAcquire("10.0.0.1", 0));
    // A success never raises the budget past the burst.
    for (int i = 0; i < 10; ++i) {
        l.succeeded("10.0.0.2", 0);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(l.tryAcquire("10.0.0.2", 0)) << i;
    }
    EXPECT_FALSE(l.tryAcquire("10.0.0.2", 0));
    EXPECT_EQ(SignInRateLimiter::refusalMessage(),
              "Too many sign-in attempts from this device. Try again in a minute.");
}

TEST(SignInRateLimiter, ManyAddressesStartAfreshInsteadOfGrowing) {
    auto l = limiter(1, 0.0, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(l.tryAcquire(QStringLiteral("10.0.0.%1").arg(i), 0));
    }
    EXPECT_FALSE(l.tryAcquire("10.0.0.0", 0));
    EXPECT_TRUE(l.tryAcquire("10.0.0.9", 0));
    EXPECT_LE(l.addressCount(), 4U);
    EXPECT_TRUE(l.tryAcquire("10.0.0.0", 0)) << "budgets started afresh";
}

} // namespace
} // namespace velmora::server
