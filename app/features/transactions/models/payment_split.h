#pragma once

#include <QString>

#include <optional>

namespace velmora {

// How a bill is paid: all in cash, all online, or split between the two.
enum class PaymentMode { cash, online, both };

// A whole number of rupees typed in a field (blanks around it allowed); nothing when unreadable.
std::optional<qint64> wholeAmountOf(const QString& text);

// The cash and online fields for a total. Cash or online takes the whole total; both keeps the
// typed cash part within 0..total (the whole total when unreadable) and puts the rest online.
// Neither part is ever negative.
struct PaymentParts {
    QString cash;
    QString online;
};
PaymentParts paymentPartsFor(PaymentMode mode, qint64 total, const QString& cashText);

} // namespace velmora
