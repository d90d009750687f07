#pragma once

#include <QHash>
#include <QString>

#include <cstddef>

namespace velmora::server {

// How many password checks (sign-ins, re-authentications, new accounts, reset mails) one peer
// address may ask for: a burst, then a steady rate. It guards the server's time and keeps one
// address from trying passwords across many accounts; the accounts layer keeps its own
// per-account lockout.
//
// A correct sign-in gives its attempt back, so an address whose devices sign in correctly is
// not held back by another account's wrong passwords longer than the refill of the attempts
// that actually failed.
class SignInRateLimiter {
public:
    struct Options {
        int burst = 30;
        double perSecond = 3.0;
        // Past this many addresses every budget starts afresh (memory stays bounded).
        std::size_t maxAddresses = 10000;
    };

    explicit SignInRateLimiter(Options options);

    // Takes one attempt from the address's budget; false when none is left.
    bool tryAcquire(const QString& address, qint64 nowMs);
    // The attempt taken for a check that succeeded is given back.
    void succeeded(const QString& address, qint64 nowMs);

    std::size_t addressCount() const { return static_cast<std::size_t>(m_buckets.size()); }

    // What a refused device is told.
    static QString refusalMessage();

private:
    struct Bucket {
        double tokens = 0;
        qint64 lastMs = 0;
    };
    Bucket& refill(const QString& address, qint64 nowMs);

    Options m_options;
    QHash<QString, Bucket> m_buckets;
};

} // namespace velmora::server
