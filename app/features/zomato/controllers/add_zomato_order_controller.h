#pragma once

#include "platform/common/lifetime_guard.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// "Add Zomato Order" apart from its sheet: the picked screenshot, fitted for upload, and
// "Create ZOMATO Order", which uploads it and makes a new delivery-platform order. GUI thread
// only.
class AddZomatoOrderController : public QObject {
    Q_OBJECT

public:
    static inline const QString kNothingPickedMessage =
        QStringLiteral("Please upload or capture a screenshot.");
    static inline const QString kCreatedMessage = QStringLiteral("Zomato order added.");

    explicit AddZomatoOrderController(QObject* parent = nullptr);

    // The picked image (from either source): width at most 2000 px, kept as it came when it
    // already fits (a PNG stays a PNG), else re-encoded as JPEG of quality 85 (and the file
    // name's extension says so).
    void setPicked(QByteArray bytes, QString fileName);
    const std::optional<QByteArray>& picked() const { return m_bytes; }
    const QString& fileName() const { return m_fileName; }
    bool submitting() const { return m_submitting; }

    static QByteArray fitForUpload(const QByteArray& bytes, QString* fileName);

    // Uploads the picked image and creates the order: created(), notConfigured() or failed()
    // follows (notice() when nothing is picked).
    [[nodiscard]] QCoro::Task<void> submit();

signals:
    void changed();
    void created(const QString& message);
    // The media service is not configured: the sheet offers its settings.
    void notConfigured();
    // The reason the upload failed, as it reported it.
    void failed(const QString& reason);
    void notice(const QString& message);

private:
    std::optional<QByteArray> m_bytes;
    QString m_fileName;
    bool m_submitting = false;
    LifetimeGuard m_guard;
};

} // namespace velmora
