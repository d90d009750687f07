/*
 * Token buckets, one per address: tryAcquire and succeeded both bring the bucket up to the
 * caller's nowMs through refill, then take or return one token.
 */
#include "server/sign_in_rate_limiter.h"

#include <algorithm>

namespace velmora::server {

SignInRateLimiter::SignInRateLimiter(Options options)
    : m_options(options) {}

SignInRateLimiter::Bucket& SignInRateLimiter::refill(const QString& address, qint64 nowMs) {
    // Clearing must come before the lookup, since it would invalidate the iterator and the
    // returned reference. A known address never triggers it.
    if (!m_buckets.contains(address) &&
        static_cast<std::size_t>(m_buckets.size()) >= m_options.maxAddresses) {
        m_buckets.clear();
    }
    auto it = m_buckets.find(address);
    if (it == m_buckets.end()) {
        it = m_buckets.insert(address, Bucket{static_cast<double>(m_options.burst), nowMs});
    } else {
        // At 2 tokens per second, 400 ms adds 0.8, so an empty bucket still refuses.
        const double elapsedSeconds =
            static_cast<double>(std::max<qint64>(0, nowMs - it->lastMs)) / 1000.0;
        it->tokens =
            std::min<double>(m_options.burst, it->tokens + elapsedSeconds * m_options.perSecond);
        // Keeping the later time stops a clock that steps back from crediting the same interval
        // twice.
        it->lastMs = std::max(it->lastMs, nowMs);
    }
    return it.value();
}

bool SignInRateLimiter::tryAcquire(const QString& address, qint64 nowMs) {
    Bucket& bucket = refill(address, nowMs);
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}

void SignInRateLimiter::succeeded(const QString& address, qint64 nowMs) {
    Bucket& bucket = refill(address, nowMs);
    bucket.tokens = std::min<double>(m_options.burst, bucket.tokens + 1.0);
}

QString SignInRateLimiter::refusalMessage() {
    return QStringLiteral("Too many sign-in attempts from this device. Try again in a minute.");
}

} // namespace velmora::server
