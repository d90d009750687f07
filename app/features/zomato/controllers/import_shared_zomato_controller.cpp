/*
 * Decides where a pasted screenshot goes and runs the import. load() reads the open orders that
 * lack a screenshot and sets the first choice, setCreateNew() and select() change it, and submit()
 * passes the image on with either no order or the chosen id. load() has to finish before submit()
 * does anything.
 */
#include "app/features/zomato/controllers/import_shared_zomato_controller.h"

#include "app/features/zomato/repositories/zomato_orders_repository.h"
#include "app/features/zomato/services/zomato_screenshot_import_service.h"
#include "platform/common/app_error.h"

#include <exception>
#include <optional>

namespace velmora {

ImportSharedZomatoController::ImportSharedZomatoController(QString fileName, QByteArray bytes,
                                                           QObject* parent)
    : QObject(parent)
    , m_fileName(std::move(fileName))
    , m_bytes(std::move(bytes)) {}

void ImportSharedZomatoController::setCreateNew(bool createNew) {
    m_createNew = createNew;
    emit changed();
}

// Unlike setCreateNew(), this emits no changed().
void ImportSharedZomatoController::select(const QString& docId) {
    m_selected = docId;
}

QCoro::Task<void> ImportSharedZomatoController::load() {
    const LifetimeGuard::Watch alive = m_guard.watch();
    QList<ZomatoOrderRef> pending;
    bool ok = true;
    try {
        const ZomatoOrdersRepository orders = ZomatoOrdersRepository::registered();
        pending = co_await orders.listActiveOrdersMissingScreenshot();
    } catch (const std::exception&) {
        // The failure is only noted here. m_createNew keeps its initial true and the list stays
        // empty, which leaves a new order as the way on.
        ok = false;
    }
    if (!alive) {
        co_return;
    }
    m_loading = false;
    if (ok) {
        m_pending = pending;
        // With one pending order "z3", attaching is preselected and m_selected is "z3"; with none,
        // a new order is chosen and m_selected is empty.
        m_createNew = pending.isEmpty();
        m_selected = pending.isEmpty() ? QString() : pending.first().docId;
    }
    emit changed();
}

QCoro::Task<void> ImportSharedZomatoController::submit() {
    if (m_submitting || m_loading) {
        co_return;
    }
    // Reached when attaching is chosen though no order is selected, as with an empty list.
    if (!m_createNew && m_selected.isEmpty()) {
        emit notice(kSelectOrderMessage);
        co_return;
    }
    m_submitting = true;
    emit changed();
    const LifetimeGuard::Watch alive = m_guard.watch();
    const ZomatoScreenshotImportService service =
        ZomatoScreenshotImportService::withRegisteredRepository();
    // std::nullopt tells the import to create an order; an id tells it to attach to that one.
    const std::optional<QString> existing =
        m_createNew ? std::nullopt : std::optional<QString>(m_selected);
    try {
        QCoro::Task<ZomatoScreenshotImportResult> importing =
            service.import(m_bytes, existing, m_fileName);
        const ZomatoScreenshotImportResult result = co_await std::move(importing);
        if (!alive) {
            co_return;
        }
        emit imported(result.created ? result.orderName + QStringLiteral(" added with screenshot.")
                                     : QStringLiteral("Screenshot attached to ") +
                                           result.orderName + QStringLiteral("."));
        // The flag stays set after success, so the same screenshot is not imported twice. After a
        // failure it is cleared below for another try.
        co_return;
    } catch (const std::exception& error) {
        if (alive) {
            emit failed(errorMessage(error, ExceptionPrefix::firstOccurrence));
        }
    }
    if (alive) {
        m_submitting = false;
        emit changed();
    }
}

} // namespace velmora
