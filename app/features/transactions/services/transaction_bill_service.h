#pragma once

#include "platform/docstore/value.h"

#include <QString>

namespace velmora {

// How a bill is named to the user: its number, or for a bill without one the start of its
// document id. Stateless.
class TransactionBillService {
public:
    // The bill's `billId` trimmed when not empty; else the first 8 characters of the document id
    // in upper case; "-" with neither.
    static QString displayBillId(const docstore::Map& bill, const QString& documentId);

    // The bill's extra charge: its `extra`; for a bill stored without one, what its total holds
    // beyond subtotal + taxes − discount (never below 0).
    static qint64 extraCharge(const docstore::Map& bill);
};

} // namespace velmora
