/*
 * Decodes a staff document for listing, replacing a missing or blank name or a missing role with
 * "Staff".
 */
#include "app/core/models/staff_member.h"

#include "app/records/record_fields.h"

namespace velmora {

StaffMember StaffMember::fromFirestore(const docstore::Map& data, const QString& id) {
    StaffMember member;
    member.id = id;
    // Trimmed before the emptiness test, so a name of spaces also becomes "Staff". Email and role
    // are not trimmed here.
    const QString name = record_fields::text(data.value(QStringLiteral("name"))).trimmed();
    member.name = name.isEmpty() ? QStringLiteral("Staff") : name;
    member.email = record_fields::text(data.value(QStringLiteral("email")));
    member.role = record_fields::text(data.value(QStringLiteral("role")), QStringLiteral("Staff"));
    const docstore::Value allow = data.value(QStringLiteral("allowMarkAsDelivered"));
    // The type check comes first, so a stored 1 or "true" does not grant the permission.
    member.allowMarkAsDelivered = allow.isBool() && allow.toBool();
    return member;
}

} // namespace velmora
