#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace velmora {

// The body of a delivery-platform order's card (dashboard and kitchen): the "ZOMATO" badge and
// the status badge, the screenshot at 1.6 : 1 cropped to fill (a grey broken-image box while it
// cannot be loaded), tapping it opens the viewer, and the caption below.
class ZomatoOrderCardBody : public QWidget {
    Q_OBJECT

public:
    ZomatoOrderCardBody(QString screenshotUrl, QString status, bool compact,
                        QWidget* parent = nullptr);

    // The status as shown ("Ready") and its colour (#2E7D32).
    static QColor statusColor(const QString& normalizedStatus);
    static constexpr double kAspectRatio = 1.6;

    // The screenshot is shown (false: the broken-image box).
    bool hasImage() const { return m_image.has_value(); }
    void setImage(const QImage& image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintThumbnail();
    void loadImage();

    QString m_url;
    bool m_compact;
    QLabel* m_thumbnail = nullptr;
    std::optional<QImage> m_image;
};

} // namespace velmora
