/*
 * Saves, lists and removes billing customers in the restaurant's scoped collection. A save files
 * the contact under its normalised number, so repeated bills for one customer land on one
 * document. The watch decodes each snapshot through BillCustomerContact::fromDoc and hands over
 * the complete list, not the differences.
 */
#include "app/features/settings/repositories/bill_customer_contacts_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/utils/phone_number_rule.h"
#include "platform/common/app_error.h"
#include "platform/docstore/docstore.h"

#include <memory>

namespace velmora {

namespace {

docstore::CollectionReference contacts() {
    return FirestorePaths::scoped(QString::fromLatin1(BillCustomerContactsRepository::kCollection));
}

} // namespace

QCoro::Task<void> BillCustomerContactsRepository::upsertContact(QString mobile,
                                                                QString name) const {
    const QString typed = mobile.trimmed();
    if (typed.isEmpty()) {
        co_return;
    }
    const QString normalized = PhoneNumberRule::normalizePhone(typed);
    // The normalised number becomes the document id below, so input such as "abc", which leaves
    // nothing, has to stop here.
    if (normalized.isEmpty()) {
        co_return;
    }
    const docstore::Map contact{
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("mobile"), typed},
        {QStringLiteral("mobileNormalized"), normalized},
        {QStringLiteral("updatedAt"), docstore::FieldValue::serverTimestamp()}};
    const auto ref = contacts().doc(normalized);
    // The merge keeps stored fields that the map does not name.
    auto write = ref.set(contact, docstore::SetOptions::merge());
    co_await std::move(write);
}

ui::Subscription BillCustomerContactsRepository::watchContacts(
    std::function<void(const QList<BillCustomerContact>&)> onData,
    std::function<void(const QString&)> onError) const {
    try {
        // Ordering by updatedAt also leaves out documents that lack the field.
        const auto query =
            contacts().orderBy(QStringLiteral("updatedAt"), docstore::Direction::descending);
        // The subscription's callback shares the registration, which therefore outlives this call
        // until remove() ends the listener.
        auto registration = std::make_shared<docstore::ListenerRegistration>(query.snapshots(
            [onData](const docstore::QuerySnapshot& snapshot) {
                QList<BillCustomerContact> list;
                for (const auto& doc : snapshot.docs()) {
                    list.append(BillCustomerContact::fromDoc(doc.id(), doc.data()));
                }
                onData(list);
            },
            [onError](const docstore::StoreError& error) {
                if (onError) {
                    onError(errorMessage(error));
                }
            }));
        return ui::Subscription([registration] { registration->remove(); });
    } catch (const std::exception& error) {
        // A failure while the query is being set up is reported like a listener error.
        if (onError) {
            onError(errorMessage(error));
        }
        return {};
    }
}

QCoro::Task<void> BillCustomerContactsRepository::deleteContact(QString id) const {
    const auto ref = contacts().doc(id);
    auto removal = ref.delete_();
    co_await std::move(removal);
}

} // namespace velmora
