/*
 * Reads a stored billing contact leniently and picks the number to show for it.
 */
#include "app/features/settings/models/bill_customer_contact.h"

#include "app/core/utils/phone_number_rule.h"
#include "app/records/record_fields.h"

namespace velmora {

BillCustomerContact BillCustomerContact::fromDoc(const QString& id, const docstore::Map& data) {
    BillCustomerContact contact;
    contact.id = id;
    contact.name = record_fields::text(data.value(QStringLiteral("name"))).trimmed();
    contact.mobile = record_fields::text(data.value(QStringLiteral("mobile"))).trimmed();
    const docstore::Value normalized = data.value(QStringLiteral("mobileNormalized"));
    // A document without the field takes its id, since contacts are filed under their normalised
    // number: 911111111111 then shows as "+911111111111".
    contact.mobileNormalized = normalized.isNull() ? id : record_fields::text(normalized);
    const docstore::Value updated = data.value(QStringLiteral("updatedAt"));
    // A value of another type leaves updatedAt unset, so test it before use.
    if (updated.isTimestamp()) {
        contact.updatedAt = updated.toDateTime();
    }
    return contact;
}

QString BillCustomerContact::displayNumber() const {
    if (!mobile.isEmpty()) {
        return PhoneNumberRule::formatForDisplay(mobile);
    }
    return QStringLiteral("+") + mobileNormalized;
}

} // namespace velmora
