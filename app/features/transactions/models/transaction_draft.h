#pragma once

#include "platform/docstore/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One bill as its caller hands it to the bill store: whole rupees, the tax rates as decimals and
// the order lines as they were billed (the store keeps only what a bill line needs).
struct TransactionDraft {
    int cashAmount = 0;
    int cgstAmount = 0;
    double cgstPercentage = 0;
    int discount = 0;
    QList<docstore::Map> items;
    int onlineAmount = 0;
    int sgstAmount = 0;
    double sgstPercentage = 0;
    int subtotal = 0;
    QString table;
    int tax = 0;
    int total = 0;
    std::optional<QString> completedBy;
    // The customer's name when it is not the order's name (kept on the bill for re-prints).
    QString customerName;
    int extra = 0;
};

// What createTransaction stored: the bill number and the bill's document id.
struct CreatedTransaction {
    QString billId;
    QString documentId;

    friend bool operator==(const CreatedTransaction&, const CreatedTransaction&) = default;
};

} // namespace velmora
