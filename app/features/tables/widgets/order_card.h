#pragma once

#include "app/core/models/table_order.h"

#include <QFrame>
#include <QPoint>
#include <QString>

#include <optional>

class QLabel;
class QTimer;

namespace velmora {

class TableDashboardController;

// One open order on the dashboard: the coloured header (short name, take-away number, total,
// "Notify Admin", bill, FUTURE and PAID), the rounds of line rows with their time-ago labels, the
// selection bar and the footer, or "Tap to order" for an order without lines. Drag a card (press
// and hold) onto an empty card to move its lines there.
class OrderCard : public QFrame {
    Q_OBJECT

public:
    static constexpr auto kDragMimeType = "application/x-velmora-order-name";

    OrderCard(TableDashboardController* controller, const QString& name, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    // The header's colour for the order: delivery platform red, paid dark red, with lines green,
    // take-away navy, otherwise orange.
    static QColor headerColor(bool isZomato, bool isPaid, bool hasLines, bool isTakeAway);

    // What a tap on the header and on the body do (public for tests and the screenshot tool).
    void tapHeader();
    void tapBody();
    // A double tap on the PAID mark: marking the order unpaid again.
    void doubleTapPaid();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    QWidget* buildHeader(const TableOrder& order);
    QWidget* buildLines(const TableOrder& order);
    void startDrag();
    bool isOnPaidMark(const QPoint& at) const;

    TableDashboardController* m_controller;
    QString m_name;
    QWidget* m_header = nullptr;
    std::optional<QPoint> m_pressAt;
    qint64 m_pressMs = 0;
    // A tap on the PAID mark waits for a second tap (a double tap) before it counts.
    QTimer* m_pendingTap = nullptr;
};

} // namespace velmora
