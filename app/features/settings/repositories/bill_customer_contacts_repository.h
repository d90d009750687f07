#pragma once

#include "app/features/settings/models/bill_customer_contact.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace velmora {

// The restaurant's customers saved from billing (`bill_customer_contacts`, one document per
// normalised mobile number). Stateless; billing finds it through the service registry.
// Threading: GUI thread only.
class BillCustomerContactsRepository {
public:
    static constexpr auto kCollection = "bill_customer_contacts";

    // Merges name, mobile (both trimmed), mobileNormalized and updatedAt into the document of the
    // normalised number; nothing is written for a number without digits. Store errors propagate.
    [[nodiscard]] QCoro::Task<void> upsertContact(QString mobile, QString name) const;

    // Newest updatedAt first, live until the subscription ends.
    [[nodiscard]] ui::Subscription
    watchContacts(std::function<void(const QList<BillCustomerContact>&)> onData,
                  std::function<void(const QString&)> onError) const;

    [[nodiscard]] QCoro::Task<void> deleteContact(QString id) const;
};

} // namespace velmora
