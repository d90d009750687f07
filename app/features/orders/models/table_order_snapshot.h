#pragma once

#include "app/records/table_order.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace velmora {

// An order's billable lines (merged across rounds) and the names of the users who added them, read
// just before billing.
struct TableOrderSnapshot {
    QList<OrderLine> items;
    QStringList addedByUserNames;

    // The names trimmed, empty ones dropped, joined with ", "; nothing when none remain.
    std::optional<QString> addedByUserName() const {
        QStringList names;
        for (const QString& name : addedByUserNames) {
            const QString trimmed = name.trimmed();
            if (!trimmed.isEmpty()) {
                names.append(trimmed);
            }
        }
        if (names.isEmpty()) {
            return std::nullopt;
        }
        return names.join(QStringLiteral(", "));
    }
};

} // namespace velmora
