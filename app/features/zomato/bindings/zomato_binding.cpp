/*
 * Registers the objects the delivery-platform orders run on and hooks them into the rest of the
 * app. The orders repository and the serve service go into the registry as factories, the
 * share-intent service as a ready object. The receipt uploader, the settings screen, the
 * cache-clearing hook and the shell's open hook are handed to their shared holders, so that other
 * features reach this one without naming its classes.
 */
#include "app/features/zomato/bindings/zomato_binding.h"

#include "app/core/services/restaurant_session.h"
#include "app/core/services/shell_pages.h"
#include "app/features/transactions/services/receipt_links.h"
#include "app/features/zomato/repositories/zomato_orders_repository.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/services/imagekit_upload_service.h"
#include "app/features/zomato/services/zomato_order_serve_service.h"
#include "app/features/zomato/services/zomato_share_intent_service.h"
#include "app/features/zomato/views/imagekit_settings_page.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("ZomatoBinding");

// The billing flow's receipt links come from the media service too.
class MediaReceiptUploader final : public ReceiptUploader {
public:
    QCoro::Task<bool> isConfigured() override { return ImageKitSettings::isConfigured(); }
    // Returns the stored file's url alone; the rest of the upload result is dropped. An exception
    // from the upload passes on to the awaiting caller.
    QCoro::Task<QString> uploadBillPdf(QByteArray bytes, QString fileName) override {
        QCoro::Task<ImageKitUploadResult> upload =
            ImageKitUploadService::uploadBillPdf(std::move(bytes), std::move(fileName));
        const ImageKitUploadResult stored = co_await std::move(upload);
        co_return stored.url;
    }
};

} // namespace

void ZomatoBinding::dependencies() {
    using ui::LazyKind;
    using ui::Registry;
    Registry::lazyPut<ZomatoOrdersRepository>(
        [] { return std::make_unique<ZomatoOrdersRepository>(); }, LazyKind::reCreatable);
    Registry::lazyPut<ZomatoOrderServeService>(
        [] {
            // The repository is looked up when the factory runs, not at registration. The
            // screenshot deletion is passed in as a function, so the serve service gets it from
            // outside.
            return std::make_unique<ZomatoOrderServeService>(
                Registry::find<ZomatoOrdersRepository>(), ImageKitUploadService::deleteScreenshot);
        },
        LazyKind::reCreatable);
    // Running dependencies() again keeps the share-intent service already registered, along with
    // whatever it holds.
    if (!Registry::isRegistered<ZomatoShareIntentService>()) {
        Registry::put<ZomatoShareIntentService>(std::make_unique<ZomatoShareIntentService>());
    }
    RestaurantScopeHooks::instance().clearImageKitCache = [] { ImageKitSettings::clearCache(); };
    if (!ReceiptUploader::instance()) {
        // Static because setInstance() receives a bare pointer, which has to stay valid after this
        // function returns. An uploader installed earlier is kept.
        static MediaReceiptUploader uploader;
        ReceiptUploader::setInstance(&uploader);
    }
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenImageKit),
                                  [] { ImageKitSettingsPage::open(); });
    ShellPages::addOpenHook(QStringLiteral("ZomatoScreenshotCleanup"), [] {
        // The hook runs later than this function, so it checks the registry again before find().
        if (!Registry::isRegistered<ZomatoOrderServeService>()) {
            return;
        }
        const ZomatoOrderServeService& service = Registry::find<ZomatoOrderServeService>();
        runDetached(service.processPendingCleanups(), kTag,
                    QStringLiteral("Retrying screenshot deletions"));
    });
}

} // namespace velmora
