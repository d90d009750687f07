#pragma once

#include "platform/docstore/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// A restaurant's status, stored by member name.
enum class RestaurantStatus { active, deactivated };

QString restaurantStatusName(RestaurantStatus status);

// The record of one `restaurants/<rid>` document.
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

    // Throws a DecodeError when a number field holds something other than a number.
    static Restaurant fromFirestore(const docstore::Map& data, const QString& id);

    Restaurant copyWith(std::optional<double> cgstPercentage = std::nullopt,
                        std::optional<double> sgstPercentage = std::nullopt,
                        std::optional<int> staffEditDeleteLimitMinutes = std::nullopt) const;

    bool isDeactivated() const { return status == RestaurantStatus::deactivated; }

    // The mobiles that are present, trimmed, empty ones left out, joined with ", ".
    QString mobileNumbersLine() const;

    friend bool operator==(const Restaurant&, const Restaurant&) = default;
};

} // namespace velmora
