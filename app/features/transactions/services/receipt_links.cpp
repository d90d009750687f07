/*
 * Keeps the launcher and the uploader in use as process-wide raw pointers, neither of them owned.
 * With no launcher installed, links go to the desktop services; with no uploader installed,
 * callers get nullptr and must check for it.
 */
#include "app/features/transactions/services/receipt_links.h"

#include <QDesktopServices>

namespace velmora {

namespace {

class SystemLinkLauncher final : public LinkLauncher {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

LinkLauncher* g_launcher = nullptr;
ReceiptUploader* g_uploader = nullptr;

} // namespace

LinkLauncher& LinkLauncher::instance() {
    static SystemLinkLauncher system;
    return g_launcher ? *g_launcher : system;
}

void LinkLauncher::setInstance(LinkLauncher* launcher) {
    g_launcher = launcher;
}

ReceiptUploader* ReceiptUploader::instance() {
    return g_uploader;
}

void ReceiptUploader::setInstance(ReceiptUploader* uploader) {
    g_uploader = uploader;
}

} // namespace velmora
