#pragma once

#include "platform/docstore/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// The stored field names of an expense (`expenses/<id>`); every field is written when the
// expense is added and never changed.
struct ExpenseFields {
    static inline const QString title = QStringLiteral("title");
    static inline const QString amount = QStringLiteral("amount");
    static inline const QString category = QStringLiteral("category");
    static inline const QString note = QStringLiteral("note");
    static inline const QString createdBy = QStringLiteral("createdBy");
    static inline const QString createdAt = QStringLiteral("createdAt");
};

// One expense as the list shows it. Lenient: a missing amount reads 0, a missing title
// "Expense", missing texts empty, a createdAt that is not a timestamp no date.
struct Expense {
    QString id;
    QString title;
    double amount = 0;
    QString category;
    QString note;
    std::optional<QDateTime> createdAt;

    static Expense decode(const QString& id, const docstore::Map& data);
};

// An amount in whole rupees, halves away from zero (250.5 gives 251, 0.5 gives 1).
qint64 wholeRupees(double amount);

} // namespace velmora
