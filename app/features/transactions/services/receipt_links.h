#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace velmora {

// Opens links with the handler the system has for their scheme (no shell). Tests install a
// recorder.
class LinkLauncher {
public:
    virtual ~LinkLauncher() = default;
    // True when a handler took the link.
    virtual bool open(const QUrl& url) = 0;

    static LinkLauncher& instance();
    // Installs a launcher (not owned); nullptr restores the system one.
    static void setInstance(LinkLauncher* launcher);
};

// Where a shared receipt is uploaded to get a download link (the media service). Until one is
// installed, nothing is configured.
class ReceiptUploader {
public:
    virtual ~ReceiptUploader() = default;
    [[nodiscard]] virtual QCoro::Task<bool> isConfigured() = 0;
    // The public download address of the uploaded file; failures throw AppError with the
    // message to show.
    [[nodiscard]] virtual QCoro::Task<QString> uploadBillPdf(QByteArray bytes,
                                                             QString fileName) = 0;

    // The installed uploader, or nullptr.
    static ReceiptUploader* instance();
    static void setInstance(ReceiptUploader* uploader);
};

} // namespace velmora
