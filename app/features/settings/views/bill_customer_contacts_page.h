/*
 * Declares a page that keeps one subscription to the saved customers for as long as it lives and
 * redraws its list from it. The repository is borrowed from the registry, and the list body
 * belongs to the page through Qt's parent link.
 */
#pragma once

#include "app/features/settings/models/bill_customer_contact.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QList>
#include <QWidget>

namespace velmora {

class LiveListBody;
class BillCustomerContactsRepository;

// "WhatsApp Bill Customers": the customers saved from billing, newest first, each removable.
class BillCustomerContactsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "bill_customer_contacts";
    static constexpr auto kUpdatedPattern = "dd MMM yyyy, hh:mm a";

    explicit BillCustomerContactsPage(QWidget* parent = nullptr);
    ~BillCustomerContactsPage() override;
    static ui::RouteSpec route();

private:
    void showContacts(const QList<BillCustomerContact>& contacts);
    QWidget* contactCard(const BillCustomerContact& contact);
    void confirmRemove(const BillCustomerContact& contact);

    BillCustomerContactsRepository& m_repository;
    LiveListBody* m_body = nullptr;
    ui::Subscription m_watch;
    // Declared last and therefore destroyed first, ahead of the subscription and the other
    // members.
    LifetimeGuard m_lifetime;
};

} // namespace velmora
