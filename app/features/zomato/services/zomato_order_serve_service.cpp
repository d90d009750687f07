/*
 * Turns an order into a zero-value bill and then sees to its screenshot. serveOrder reads the
 * order, has the bill store settle bill and order in one request, and builds a clean-up job from
 * the order as it stood at the end. That job runs detached, so the caller does not wait for the
 * media service. processPendingCleanups later goes through whatever earlier tries left in the
 * queue.
 */
#include "app/features/zomato/services/zomato_order_serve_service.h"

#include "app/core/services/restaurant_session.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

namespace velmora {

namespace {

const QString kTag = QStringLiteral("ZomatoOrderServeService");

// Bills given to the constructor win. Otherwise the registry's store is used, registered here
// first if nobody has done so, since find comes right after.
TransactionsRepository billStore(const std::optional<TransactionsRepository>& given) {
    if (given) {
        return *given;
    }
    if (!ui::Registry::isRegistered<TransactionsRepository>()) {
        ui::Registry::lazyPut<TransactionsRepository>(
            [] { return std::make_unique<TransactionsRepository>(); });
    }
    return ui::Registry::find<TransactionsRepository>();
}

TransactionDraft zeroValueBill(const QString& table, const std::optional<QString>& completedBy) {
    TransactionDraft draft;
    draft.items = {docstore::Map{
        {QStringLiteral("name"), QString::fromLatin1(ZomatoOrderServeService::kBillLineName)},
        {QStringLiteral("qty"), 1},
        {QStringLiteral("price"), 0}}};
    draft.table = table;
    draft.completedBy = completedBy;
    return draft;
}

QCoro::Task<void> cleanUpScreenshot(ZomatoImageKitCleanupJob job, ScreenshotDeleter deleter) {
    // Queued before the first try, so a try that fails or is cut short leaves the job stored for
    // processPendingCleanups.
    ZomatoImageKitCleanupQueue::enqueue(job);
    QCoro::Task<void> attempt = ZomatoImageKitCleanupQueue::processJob(job, deleter);
    co_await std::move(attempt);
}

} // namespace

ZomatoOrderServeService::ZomatoOrderServeService(ZomatoOrdersRepository repository,
                                                 ScreenshotDeleter deleter,
                                                 std::optional<TransactionsRepository> bills)
    : m_repository(std::move(repository))
    , m_deleter(std::move(deleter))
    , m_bills(std::move(bills)) {}

QCoro::Task<void> ZomatoOrderServeService::serveOrder(std::optional<QString> completedBy,
                                                      QString docId) const {
    // Copies: the service may be released while this runs.
    const ZomatoOrdersRepository repository = m_repository;
    const ScreenshotDeleter deleter = m_deleter;
    const TransactionsRepository bills = billStore(m_bills);

    const std::optional<ZomatoOrderServeInfo> info = co_await repository.readOrderForServe(docId);
    if (!info) {
        co_return;
    }
    SettleRequest request;
    request.orderId = docId;
    request.draft = zeroValueBill(info->name, completedBy);
    request.mode = TableBillingMode::paid;
    request.deleteWhenEnded = true;
    request.goneIsSettled = true;
    QCoro::Task<SettleOutcome> billing = bills.settleBill(std::move(request));
    const SettleOutcome settled = co_await std::move(billing);
    // Checked ahead of orderDeleted, so an order that ended elsewhere is not reported as one that
    // stayed with new items.
    if (settled.orderGone) {
        co_return; // served elsewhere meanwhile
    }
    if (!settled.orderDeleted) {
        // Lines another device added meanwhile stay on the order, with its screenshot.
        throw AppError(
            QStringLiteral(
                "%1 got new items on another screen after the bill; they stay on the order.")
                .arg(info->name));
    }

    // The screenshot as the order held it when it ended: one attached meanwhile goes too.
    const ZomatoOrderServeInfo ended =
        ZomatoOrdersRepository::serveInfoOf(docId, settled.endedOrder);
    ZomatoImageKitCleanupJob job;
    job.id = docId;
    job.fileId = ended.imagekitFileId;
    job.screenshotUrl = ended.screenshotUrl;
    // Without a registered session the job simply carries no restaurant.
    if (ui::Registry::isRegistered<RestaurantSession>()) {
        job.restaurantId = ui::Registry::find<RestaurantSession>().scopedRestaurantId();
    }
    job.createdAtMs = Clock::instance().nowMs();
    // This check is needed although enqueue drops such a job: processJob does not look at the
    // target and would still call the deleter.
    if (!job.hasScreenshotTarget()) {
        co_return;
    }
    // The coroutine takes the job and the deleter by value, so it owns them after serveOrder and
    // its locals are gone.
    runDetached(cleanUpScreenshot(job, deleter), kTag, QStringLiteral("Screenshot clean-up"));
}

QCoro::Task<void> ZomatoOrderServeService::processPendingCleanups() const {
    const ScreenshotDeleter deleter = m_deleter;
    QCoro::Task<void> run = ZomatoImageKitCleanupQueue::processAll(deleter);
    co_await std::move(run);
}

} // namespace velmora
