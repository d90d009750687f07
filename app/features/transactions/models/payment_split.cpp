/*
 * Reads a typed whole amount and splits a bill's total into the texts of its cash and online
 * fields.
 */
#include "app/features/transactions/models/payment_split.h"

#include <algorithm>

namespace velmora {

std::optional<qint64> wholeAmountOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

PaymentParts paymentPartsFor(PaymentMode mode, qint64 total, const QString& cashText) {
    switch (mode) {
    case PaymentMode::cash:
        return {QString::number(total), QStringLiteral("0")};
    case PaymentMode::online:
        return {QStringLiteral("0"), QString::number(total)};
    case PaymentMode::both:
        break;
    }
    // For a total of 500, "200" gives 200 and 300, while "700" and "abc" both give 500 and 0. The
    // upper bound is at least 0 because std::clamp needs ordered bounds.
    const qint64 cash =
        std::clamp(wholeAmountOf(cashText).value_or(total), qint64(0), std::max<qint64>(total, 0));
    return {QString::number(cash), QString::number(std::max<qint64>(total - cash, 0))};
}

} // namespace velmora
