#pragma once

#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/records/table_order.h"
#include "platform/ui/observable.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace velmora {

class OrderItemRow;
class TableItemSelectionActionBar;

// One open order on the dashboard: the coloured header (short name, take-away number, total,
// "Notify Admin", bill, FUTURE and PAID), the rounds of line rows with their time-ago labels, the
// selection bar and the footer, or "Tap to order" for an order without lines. Drag a card (press
// and hold) onto an empty card to move its lines there.
//
// A card stays while its order is open and is redrawn in place: refresh() rebuilds only the parts
// whose shown values changed (the header, single line rows, a round's time, the footer), and the
// rows follow the line selection of their own order only.
class OrderCard : public QFrame {
    Q_OBJECT

public:
    static constexpr auto kDragMimeType = "application/x-velmora-order-name";

    OrderCard(TableDashboardController* controller, const QString& name, QWidget* parent = nullptr,
              bool compactWidth = false);
    ~OrderCard() override;

    const QString& name() const { return m_name; }
    // The order was renamed: the card shows it under its new name from the next refresh on.
    void setName(const QString& name);
    // Redraws what changed since the last refresh; false when nothing did.
    bool refresh(bool compactWidth);
    // The line rows the last refresh or selection change built anew.
    int rowsBuiltLastTime() const { return m_rowsBuilt; }
    // The header's colour for the order: delivery platform red, paid dark red, with lines green,
    // take-away navy, otherwise orange.
    static QColor headerColor(bool isZomato, bool isPaid, bool hasLines, bool isTakeAway);

    // What a tap on the header and on the body do (public for tests and the screenshot tool).
    void tapHeader();
    void tapBody();
    // A double tap on the PAID mark: marking the order unpaid again.
    void doubleTapPaid();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One shown line: its row and what the row was built from.
    struct RowSlot {
        OrderItemRow* row = nullptr;
        OrderLine line;
        bool selecting = false;
        bool selected = false;
    };

    void build();
    QWidget* buildHeader(const TableOrder& order);
    QWidget* buildLines(const TableOrder& order);
    OrderItemRow* buildRow(const OrderLine& line, bool selecting, bool selected, QWidget* parent);
    void updateBody(const TableOrder& order);
    void updateRows(const TableOrder& order);
    void updateSelectionBar(const TableOrder& order);
    void watchSelection(const QString& docId);
    // What the header shows; it is built again when this changes.
    struct HeaderState {
        QString name;
        bool takeAway = false;
        bool zomato = false;
        bool paid = false;
        bool hasLines = false;
        bool future = false;
        bool admin = false;
        bool compact = false;
        bool notify = false;
        qint64 total = 0;
        bool billed = false; // total is the bill's
        bool operator==(const HeaderState&) const = default;
    };
    HeaderState headerState(const TableOrder& order, bool sameRounds) const;
    QString linesShape(const TableOrder& order) const;
    QWidget* buildPendingMark(const TableDashboardController::PendingRound& round, QWidget* parent);
    static QString bodyKey(const TableOrder& order);
    void startDrag();
    bool isOnPaidMark(const QPoint& at) const;

    TableDashboardController* m_controller;
    QString m_name;
    bool m_compact = false;
    bool m_blinking = false;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_header = nullptr;
    std::optional<HeaderState> m_headerState;
    // The rounds and schedule last drawn (shared with the board while unchanged).
    QList<OrderRound> m_shownRounds;
    std::optional<QDateTime> m_shownSchedule;
    // The rounds waiting for the store, by round id, and what their marks last showed.
    QHash<QString, TableDashboardController::PendingRound> m_pending;
    QString m_shownPendingKey;
    QWidget* m_body = nullptr;
    QString m_bodyKey; // what the body shows: "lines", "tap", or the screenshot and its status
    QWidget* m_lines = nullptr;
    QVBoxLayout* m_linesLayout = nullptr;
    QString m_linesShape;
    QString m_linesDocId;
    QList<RowSlot> m_rows;
    QList<QWidget*> m_roundTimes; // one per round, null where a round has no time
    QLabel* m_footer = nullptr;
    TableItemSelectionActionBar* m_bar = nullptr;
    bool m_barShowsDelete = false;
    ui::Subscription m_selectionWatch;
    QString m_watchedDocId;
    int m_rowsBuilt = 0;
    std::optional<QPoint> m_pressAt;
    qint64 m_pressMs = 0;
    // A tap on the PAID mark waits for a second tap (a double tap) before it counts.
    QTimer* m_pendingTap = nullptr;
};

} // namespace velmora
