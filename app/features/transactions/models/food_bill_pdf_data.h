#pragma once

#include "platform/docstore/value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The data of one receipt, filled once by its creator (the billing dialog after a bill was
// stored, or a stored bill that is printed again) and only read afterwards.
struct FoodBillPdfData {
    QString table;
    std::optional<QString> customerName;
    QList<docstore::Map> items;
    int subtotal = 0;
    int discount = 0;
    int extra = 0;
    int total = 0;
    std::optional<QString> billId;
    int cashAmount = 0;
    int onlineAmount = 0;
    double cgstPercentage = 0;
    double sgstPercentage = 0;
    int cgstAmount = 0;
    int sgstAmount = 0;
    // When the bill was made; the receipt prints this date and time (a reprint shows the bill's
    // own time). Absent: the time the receipt is built.
    std::optional<QDateTime> createdAt;

    // The customer's name when given, else the order's name (both trimmed).
    QString receiptCustomerName() const {
        const QString customer = customerName.value_or(QString()).trimmed();
        return customer.isEmpty() ? table.trimmed() : customer;
    }
    // "Table: <name>" for a name holding "table" (any case), else "Customer Name: <name>".
    QString receiptCustomerLabelLine() const {
        const QString name = receiptCustomerName();
        if (name.toLower().contains(QLatin1String("table"))) {
            return QStringLiteral("Table: ") + name;
        }
        return QStringLiteral("Customer Name: ") + name;
    }
};

} // namespace velmora
