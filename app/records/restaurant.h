#pragma once

#include "platform/docstore/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// A restaurant's status, stored by member name.
enum class RestaurantStatus { active, deactivated };

QString restaurantStatusName(RestaurantStatus status);

// The stored field names of a restaurant document.
struct RestaurantFields {
    static inline const QString name = QStringLiteral("name");
    static inline const QString status = QStringLiteral("status");
    static inline const QString adminEmail = QStringLiteral("adminEmail");
    static inline const QString address = QStringLiteral("address");
    static inline const QString logoUrl = QStringLiteral("logoUrl");
    static inline const QString qrCodeUrl = QStringLiteral("qrCodeUrl");
    static inline const QString mobile1 = QStringLiteral("mobile1");
    static inline const QString mobile2 = QStringLiteral("mobile2");
    static inline const QString mobile3 = QStringLiteral("mobile3");
    static inline const QString createdAt = QStringLiteral("createdAt");
    static inline const QString cgstPercentage = QStringLiteral("cgstPercentage");
    static inline const QString sgstPercentage = QStringLiteral("sgstPercentage");
    static inline const QString staffEditDeleteLimitMinutes =
        QStringLiteral("staffEditDeleteLimitMinutes");
};

// The record of one `restaurants/<rid>` document. Fields it does not know (the ImageKit keys, a
// newer version's settings) are kept as they were read and written back by encode.
struct Restaurant {
    QString id;
    QString name = QStringLiteral("Restaurant");
    RestaurantStatus status = RestaurantStatus::active;
    std::optional<QString> adminEmail;
    std::optional<QString> address;
    std::optional<QString> logoUrl;
    std::optional<QString> qrCodeUrl;
    std::optional<QString> mobile1;
    std::optional<QString> mobile2;
    std::optional<QString> mobile3;
    std::optional<QDateTime> createdAt;
    double cgstPercentage = 0;
    double sgstPercentage = 0;
    int staffEditDeleteLimitMinutes = 0;
    docstore::Map otherFields;

    // Lenient for texts and times (a field of another type counts as missing); throws a
    // DecodeError when a number field holds something other than a number.
    static Restaurant fromFirestore(const docstore::Map& data, const QString& id);
    // The stored form: name, status and the numbers always, the optional texts and createdAt
    // when present, and the kept fields.
    docstore::Map encode() const;

    Restaurant copyWith(std::optional<double> cgstPercentage = std::nullopt,
                        std::optional<double> sgstPercentage = std::nullopt,
                        std::optional<int> staffEditDeleteLimitMinutes = std::nullopt) const;

    bool isDeactivated() const { return status == RestaurantStatus::deactivated; }

    // The mobiles that are present, trimmed, empty ones left out, joined with ", ".
    QString mobileNumbersLine() const;

    friend bool operator==(const Restaurant&, const Restaurant&) = default;
};

} // namespace velmora
