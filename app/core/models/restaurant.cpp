/*
 * Decodes a restaurant document into a plain record and offers a changed copy and a printable
 * phone line. Decoding is lenient for text, status and the creation time, which fall back to a
 * default or stay unset, but strict for numbers: a tax rate or edit limit of another type raises a
 * DecodeError, so no partly filled record is returned.
 */
#include "app/core/models/restaurant.h"

#include "app/core/models/decode_error.h"
#include "app/core/models/record_fields.h"

#include <QStringList>

namespace velmora {

using docstore::Value;

namespace {

// Text other than exactly "deactivated" counts as active, including unknown names and other
// spellings such as "Deactivated".
RestaurantStatus parseStatus(const Value& value) {
    const QString name = record_fields::text(value, QStringLiteral("active"));
    if (name == QLatin1String("deactivated")) {
        return RestaurantStatus::deactivated;
    }
    return RestaurantStatus::active;
}

// A number field: missing gives 0; any other non-number is a type error.
double numberField(const docstore::Map& data, const QString& key) {
    const Value value = data.value(key);
    // Tested before the type check, because a null value is not a number and would otherwise be
    // rejected.
    if (value.isNull()) {
        return 0;
    }
    if (!value.isNumber()) {
        throw DecodeError(QStringLiteral("Restaurant field %1 must be a number, not %2.")
                              .arg(key, value.debugString()));
    }
    return value.toDouble();
}

} // namespace

// The names match what parseStatus reads, so a status written with this function decodes to the
// same status; change both together.
QString restaurantStatusName(RestaurantStatus status) {
    return status == RestaurantStatus::deactivated ? QStringLiteral("deactivated")
                                                   : QStringLiteral("active");
}

Restaurant Restaurant::fromFirestore(const docstore::Map& data, const QString& id) {
    Restaurant r;
    r.id = id;
    r.name = record_fields::text(data.value(QStringLiteral("name")), QStringLiteral("Restaurant"));
    r.status = parseStatus(data.value(QStringLiteral("status")));
    r.adminEmail = record_fields::optionalText(data.value(QStringLiteral("adminEmail")));
    r.address = record_fields::optionalText(data.value(QStringLiteral("address")));
    r.logoUrl = record_fields::optionalText(data.value(QStringLiteral("logoUrl")));
    r.qrCodeUrl = record_fields::optionalText(data.value(QStringLiteral("qrCodeUrl")));
    r.mobile1 = record_fields::optionalText(data.value(QStringLiteral("mobile1")));
    r.mobile2 = record_fields::optionalText(data.value(QStringLiteral("mobile2")));
    r.mobile3 = record_fields::optionalText(data.value(QStringLiteral("mobile3")));
    const Value createdAt = data.value(QStringLiteral("createdAt"));
    // A creation time of another type is ignored without an error and leaves createdAt unset.
    if (createdAt.isTimestamp()) {
        r.createdAt = createdAt.toDateTime();
    }
    r.cgstPercentage = numberField(data, QStringLiteral("cgstPercentage"));
    r.sgstPercentage = numberField(data, QStringLiteral("sgstPercentage"));
    const Value limit = data.value(QStringLiteral("staffEditDeleteLimitMinutes"));
    // Follows the same rule as numberField: a missing limit passes and takes the fallback 0, while
    // text such as "15" throws. The check comes first because toInt(0) alone would not report a
    // wrong type.
    if (!limit.isNull() && !limit.isNumber()) {
        throw DecodeError(
            QStringLiteral("Restaurant field staffEditDeleteLimitMinutes must be a number, not %1.")
                .arg(limit.debugString()));
    }
    r.staffEditDeleteLimitMinutes = static_cast<int>(limit.toInt(0));
    return r;
}

// An argument left out keeps the current value. The test is for presence, not for a non-zero
// value, so passing 0 does set a rate or the limit to 0. The other fields are copied unchanged.
Restaurant Restaurant::copyWith(std::optional<double> cgst, std::optional<double> sgst,
                                std::optional<int> limitMinutes) const {
    Restaurant copy = *this;
    if (cgst) {
        copy.cgstPercentage = *cgst;
    }
    if (sgst) {
        copy.sgstPercentage = *sgst;
    }
    if (limitMinutes) {
        copy.staffEditDeleteLimitMinutes = *limitMinutes;
    }
    return copy;
}

QString Restaurant::mobileNumbersLine() const {
    QStringList parts;
    // The numbers keep their field order. With mobile1 " 98 ", mobile2 unset and mobile3 holding
    // only spaces, the line is "98" with no stray comma.
    for (const auto& mobile : {mobile1, mobile2, mobile3}) {
        if (!mobile) {
            continue;
        }
        const QString trimmed = mobile->trimmed();
        if (!trimmed.isEmpty()) {
            parts.append(trimmed);
        }
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace velmora
