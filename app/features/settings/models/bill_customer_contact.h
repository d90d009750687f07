#pragma once

#include "platform/docstore/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// A customer saved from billing: one document per normalised mobile number.
struct BillCustomerContact {
    QString id;
    QString name;             // trimmed; "" when missing
    QString mobile;           // as typed at billing, trimmed; "" when missing
    QString mobileNormalized; // the document id when missing
    std::optional<QDateTime> updatedAt;

    static BillCustomerContact fromDoc(const QString& id, const docstore::Map& data);
    // "+" and the normalised number of `mobile`, else "+" and mobileNormalized.
    QString displayNumber() const;

    friend bool operator==(const BillCustomerContact&, const BillCustomerContact&) = default;
};

} // namespace velmora
