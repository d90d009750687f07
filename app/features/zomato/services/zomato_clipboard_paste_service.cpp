/*
 * Hands out the clipboard's image as PNG bytes: PNG data already on the clipboard passes through
 * unchanged, an image in another form is decoded and encoded again, and an exception ends as no
 * value after a debug line.
 */
#include "app/features/zomato/services/zomato_clipboard_paste_service.h"

#include "platform/common/debug_log.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace velmora {

QCoro::Task<std::optional<QByteArray>> ZomatoClipboardPasteService::readImageBytes() {
    try {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data) {
            co_return std::nullopt;
        }
        // Ready-made PNG bytes skip a decode and a new encode; an empty entry falls through to the
        // decoded image below.
        if (data->hasFormat(QStringLiteral("image/png"))) {
            QByteArray png = data->data(QStringLiteral("image/png"));
            if (!png.isEmpty()) {
                co_return png;
            }
        }
        const QImage image = clipboard->image();
        if (image.isNull()) {
            co_return std::nullopt;
        }
        QByteArray bytes;
        // The buffer writes into bytes, so bytes must outlive it and holds the whole image once
        // save has succeeded.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            throw std::runtime_error("the image could not be encoded");
        }
        co_return bytes;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[ZomatoClipboardPasteService] read failed: ") +
                 QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

} // namespace velmora
