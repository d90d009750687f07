/*
 * Converts between a restaurant's stored map and the Restaurant record. fromFirestore reads the
 * known fields into members and keeps the rest in otherFields; encode starts from that rest and
 * lays the members over it, so unknown fields survive a read and write. Texts are converted from
 * whatever type is stored, whereas a number field of the wrong type stops the whole read with a
 * DecodeError. copyWith returns a changed copy and leaves its source as it was.
 */
#include "app/records/restaurant.h"

#include "app/records/decode_error.h"
#include "app/records/record_fields.h"

#include <QStringList>

namespace velmora {

using docstore::Value;

namespace {

// The match is exact and case-sensitive, so "Deactivated" and "paused" both read as active, and
// encode then writes "active" in their place. The spelling must agree with restaurantStatusName.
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
    if (value.isNull()) {
        return 0;
    }
    // Text holding digits is refused too: "5" throws rather than giving 5.
    if (!value.isNumber()) {
        throw DecodeError(QStringLiteral("Restaurant field %1 must be a number, not %2.")
                              .arg(key, value.debugString()));
    }
    return value.toDouble();
}

} // namespace

QString restaurantStatusName(RestaurantStatus status) {
    return status == RestaurantStatus::deactivated ? QStringLiteral("deactivated")
                                                   : QStringLiteral("active");
}

Restaurant Restaurant::fromFirestore(const docstore::Map& data, const QString& id) {
    using F = RestaurantFields;
    Restaurant r;
    r.id = id;
    r.name = record_fields::text(data.value(F::name), QStringLiteral("Restaurant"));
    r.status = parseStatus(data.value(F::status));
    r.adminEmail = record_fields::optionalText(data.value(F::adminEmail));
    r.address = record_fields::optionalText(data.value(F::address));
    r.logoUrl = record_fields::optionalText(data.value(F::logoUrl));
    r.qrCodeUrl = record_fields::optionalText(data.value(F::qrCodeUrl));
    r.mobile1 = record_fields::optionalText(data.value(F::mobile1));
    r.mobile2 = record_fields::optionalText(data.value(F::mobile2));
    r.mobile3 = record_fields::optionalText(data.value(F::mobile3));
    const Value createdAt = data.value(F::createdAt);
    // A createdAt of another type stays unset, and as its key is removed from otherFields below,
    // encode drops it.
    if (createdAt.isTimestamp()) {
        r.createdAt = createdAt.toDateTime();
    }
    r.cgstPercentage = numberField(data, F::cgstPercentage);
    r.sgstPercentage = numberField(data, F::sgstPercentage);
    const Value limit = data.value(F::staffEditDeleteLimitMinutes);
    if (!limit.isNull() && !limit.isNumber()) {
        throw DecodeError(
            QStringLiteral("Restaurant field staffEditDeleteLimitMinutes must be a number, not %1.")
                .arg(limit.debugString()));
    }
    // Past the check only null or a number is left: null gives 0 and a decimal loses its fraction,
    // 2.9 becoming 2 and -2.9 becoming -2.
    r.staffEditDeleteLimitMinutes = static_cast<int>(limit.toInt(0));
    r.otherFields = data;
    // Each key that has a member is taken out again; one left in would be held twice, in its
    // member and in otherFields, and would count in comparisons of two records.
    for (const QString* key :
         {&F::name, &F::status, &F::adminEmail, &F::address, &F::logoUrl, &F::qrCodeUrl,
          &F::mobile1, &F::mobile2, &F::mobile3, &F::createdAt, &F::cgstPercentage,
          &F::sgstPercentage, &F::staffEditDeleteLimitMinutes}) {
        r.otherFields.remove(*key);
    }
    return r;
}

docstore::Map Restaurant::encode() const {
    using F = RestaurantFields;
    docstore::Map data = otherFields;
    data.insert(F::name, name);
    data.insert(F::status, restaurantStatusName(status));
    const std::pair<const QString*, const std::optional<QString>*> texts[] = {
        {&F::adminEmail, &adminEmail}, {&F::address, &address}, {&F::logoUrl, &logoUrl},
        {&F::qrCodeUrl, &qrCodeUrl},   {&F::mobile1, &mobile1}, {&F::mobile2, &mobile2},
        {&F::mobile3, &mobile3}};
    for (const auto& [key, text] : texts) {
        // This tests presence, not content: an empty text is stored as "", and only an absent one
        // removes the key.
        if (*text) {
            data.insert(*key, **text);
        } else {
            data.remove(*key);
        }
    }
    if (createdAt) {
        data.insert(F::createdAt, Value(docstore::Timestamp::fromDateTime(*createdAt)));
    } else {
        data.remove(F::createdAt);
    }
    data.insert(F::cgstPercentage, cgstPercentage);
    data.insert(F::sgstPercentage, sgstPercentage);
    data.insert(F::staffEditDeleteLimitMinutes, staffEditDeleteLimitMinutes);
    return data;
}

Restaurant Restaurant::copyWith(std::optional<double> cgst, std::optional<double> sgst,
                                std::optional<int> limitMinutes) const {
    Restaurant copy = *this;
    // None means keep the present value; 0 is a value like any other and is copied.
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
    for (const auto& mobile : {mobile1, mobile2, mobile3}) {
        if (!mobile) {
            continue;
        }
        const QString trimmed = mobile->trimmed();
        // Emptiness is tested after trimming, so a mobile of blanks leaves no stray comma: " 98",
        // an absent one and "  " give "98".
        if (!trimmed.isEmpty()) {
            parts.append(trimmed);
        }
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace velmora
