#pragma once

#include "app/features/zomato/models/zomato_order_refs.h"
#include "platform/docstore/docstore.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The store operations of delivery-platform orders: open-order documents of the restaurant's
// `tables` that carry a screenshot on the media service, are paid from the start and have no
// lines. Stateless: the collection is resolved at every call (it follows the restaurant in
// scope). Threading: GUI thread only.
class ZomatoOrdersRepository {
public:
    static constexpr auto kSource = "ZOMATO";
    static constexpr auto kPendingStatus = "Pending";
    static constexpr auto kDefaultName = "Zomato";

    using Collection = std::function<docstore::CollectionReference()>;

    // Over `tables` of the restaurant in scope (FirestorePaths).
    ZomatoOrdersRepository();
    explicit ZomatoOrdersRepository(Collection tables);
    // The registered repository, else one over the restaurant in scope.
    static ZomatoOrdersRepository registered();

    // A new order "Zomato <n>" (one above the highest number of the open delivery-platform
    // orders) with the screenshot; the file id is stored only when not empty. Gives its id.
    [[nodiscard]] QCoro::Task<QString> createFromScreenshot(QString fileId,
                                                            QString screenshotUrl) const;
    // Fails with the store's not-found error when the document does not exist.
    [[nodiscard]] QCoro::Task<void> attachScreenshotToOrder(QString docId, QString fileId,
                                                            QString screenshotUrl) const;
    // The document's name as text; none when the document or the field is missing.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getOrderName(QString docId) const;
    [[nodiscard]] QCoro::Task<std::optional<ZomatoOrderServeInfo>>
    readOrderForServe(QString docId) const;
    // What serving needs of the order's stored fields.
    static ZomatoOrderServeInfo serveInfoOf(const QString& docId, const docstore::Map& data);
    [[nodiscard]] QCoro::Task<void> deleteOrderDoc(QString docId) const;
    // Open delivery-platform orders that are not completed and have no screenshot, by name in
    // ascending order of character codes.
    [[nodiscard]] QCoro::Task<QList<ZomatoOrderRef>> listActiveOrdersMissingScreenshot() const;

    docstore::DocumentReference orderDoc(const QString& docId) const;

    // The number after "Zomato " for the next order, from the names of the open orders.
    static qint64 nextOrderNumber(const QList<docstore::Map>& openOrders);

private:
    Collection m_tables;
};

} // namespace velmora
