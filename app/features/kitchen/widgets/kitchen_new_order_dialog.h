#pragma once

#include "app/records/table_order.h"
#include "platform/ui/service_registry.h"
#include "platform/ui/timer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QNetworkAccessManager;

namespace velmora {

// What the new-order pop-up shows of one round.
struct KitchenNewOrderAlert {
    bool isZomato = false;
    QList<OrderLine> lines; // every line of the round, whatever the display filters hide
    QDateTime roundTime;    // when the round was sent (local time)
    QString screenshotUrl;  // delivery-platform orders; may be empty
    QString orderName;
};

// The short-lived card the kitchen shows over the whole application when a new order arrives:
// "New Order Received", the order, how long ago the round was sent and its lines (or a
// delivery-platform order's screenshot). It sits on a blurred, dimmed picture of the screen and
// closes after five seconds, on its close button or on a tap outside the card. A newer pop-up
// replaces the older one; a card that was closed or replaced early never closes anything else.
//
// Threading: GUI thread only.
class KitchenNewOrderDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "kitchen_new_order_alert";
    static constexpr int kCloseAfterMs = 5000;
    static constexpr int kMaxCardWidth = 420;
    static constexpr int kMargin = 24;
    static constexpr int kMaxLinesHeight = 220;
    static constexpr int kThumbnailSize = 56;
    // The backdrop's Gaussian blur (sigma 6) as Qt's blur radius (about twice the sigma), and
    // its dimming (black at 35 %).
    static constexpr qreal kBlurRadius = 12.0;
    static constexpr int kDimAlpha = 89;

    // On the root navigator: closes every pop-up of this kind lying on top, then opens this one
    // (faded in); completes when it is closed.
    [[nodiscard]] static QCoro::Task<void> show(KitchenNewOrderAlert alert);

    // "just now" under a minute, "1 min ago" / "12 mins ago" under an hour, else "03:05 PM".
    static QString ageText(const QDateTime& roundTime, const QDateTime& now);

    KitchenNewOrderDialog(KitchenNewOrderAlert alert, QPixmap backdrop, ui::RouteId route,
                          QWidget* parent = nullptr);
    ~KitchenNewOrderDialog() override;

    // Closes this card's own route (if it is still on the stack).
    void closeCard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildScreenshotBox();
    void loadScreenshot(QLabel* thumbnail);
    void placeCard();

    KitchenNewOrderAlert m_alert;
    QPixmap m_backdrop;
    ui::RouteId m_route;
    QFrame* m_card = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    ui::TimerHandle m_closeTimer;
};

} // namespace velmora
