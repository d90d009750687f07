#pragma once

#include "platform/docstore/value.h"

#include <QString>

namespace velmora {

// A staff account as the staff screens list it.
struct StaffMember {
    QString id;
    QString name;  // trimmed; "Staff" when missing or blank
    QString email; // "" when missing
    QString role;  // "Staff" when missing
    bool allowMarkAsDelivered = false;

    static StaffMember fromFirestore(const docstore::Map& data, const QString& id);

    friend bool operator==(const StaffMember&, const StaffMember&) = default;
};

} // namespace velmora
