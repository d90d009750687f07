#pragma once

#include "app/features/transactions/services/receipt_links.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace velmora::testing {

// Records every link it is asked to open; opens those whose scheme is in `handledSchemes`.
// Installs itself while it lives.
class RecordingLinkLauncher final : public LinkLauncher {
public:
    RecordingLinkLauncher() { LinkLauncher::setInstance(this); }
    ~RecordingLinkLauncher() override { LinkLauncher::setInstance(nullptr); }
    RecordingLinkLauncher(const RecordingLinkLauncher&) = delete;
    RecordingLinkLauncher& operator=(const RecordingLinkLauncher&) = delete;

    bool open(const QUrl& url) override {
        opened.append(url.toString(QUrl::FullyEncoded));
        return handledSchemes.contains(url.scheme());
    }

    QSet<QString> handledSchemes;
    QStringList opened;
};

// A media service in memory: configured or not, and the files it was given.
class FakeReceiptUploader final : public ReceiptUploader {
public:
    FakeReceiptUploader() { ReceiptUploader::setInstance(this); }
    ~FakeReceiptUploader() override { ReceiptUploader::setInstance(nullptr); }
    FakeReceiptUploader(const FakeReceiptUploader&) = delete;
    FakeReceiptUploader& operator=(const FakeReceiptUploader&) = delete;

    [[nodiscard]] QCoro::Task<bool> isConfigured() override { co_return configured; }
    [[nodiscard]] QCoro::Task<QString> uploadBillPdf(QByteArray bytes, QString fileName) override {
        uploads.append(bytes);
        names.append(fileName);
        co_return QStringLiteral("https://media.example.test/bill-receipts/") + fileName;
    }

    bool configured = true;
    QList<QByteArray> uploads;
    QStringList names;
};

} // namespace velmora::testing
