#pragma once

#include "app/features/kitchen/models/kitchen_board.h"
#include "app/features/kitchen/widgets/kitchen_card_shadows.h"
#include "platform/ui/observable.h"

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;

namespace velmora {

class TableItemSelectionController;

// What one kitchen card shows: one round (round card) or the displayed rounds of one order (table
// card), with its place in the list and the alert states that touch it.
struct KitchenCardState {
    std::optional<TableGroup> round;       // a round card
    std::optional<KitchenTableCard> table; // a table card
    int serial = 1;
    bool firstUnpaid = false;
    bool compact = false; // the compact grid of a narrow page
    bool servedTab = false;
    bool voice = false;
    bool admin = false;
    bool canMarkDelivered = false;
    bool preparationView = false;
    bool blinking = false;
    QColor blinkColor;
    QHash<QString, KitchenLineHighlight> highlights; // of this card's lines
    QSet<QString> delayedKeys;                       // this card's delayed rounds
    QSet<QString> delayedBlinkingKeys;               // of those, the ones in the blink phase
    QHash<QString, int> pendingCounts;               // item name -> orders it is pending on

    QString key() const; // the round key, or the order's document id
    QString docId() const;
    QString name() const;
    bool isPaid() const;
    bool priority() const;
    bool isZomato() const;
    bool anyDelayed() const { return !delayedKeys.isEmpty(); }
    // Whether the two states draw the same card, the relative times aside.
    bool sameDrawing(const KitchenCardState& other) const;
    // The same, the numbers of the pending badges aside.
    bool sameDrawingButPendingCounts(const KitchenCardState& other) const;
};

// What a card's controls start.
struct KitchenCardActions {
    TableItemSelectionController* selection = nullptr;
    std::function<void(const QString& docId, bool priority, const QString& name)> onPriority;
    std::function<void(const QString& name, const QString& docId)> onServeOrder;
    // Hands the lines to the read-out; without it no speak button is shown.
    std::function<void(const QList<OrderLine>& lines)> onSpeak;
    std::function<void(const QString& itemName)> onPendingTap;
};

// One kitchen order card: header (kind icon, name, priority ribbon, speak button, serial number,
// PAID), the time strip with DELAYED, then the delivery-platform body or the line rows (rounds
// divided, each with its time) and the selection bar. A long press or a double tap opens the
// priority dialog.
class KitchenOrderCard : public QFrame {
    Q_OBJECT

public:
    KitchenOrderCard(KitchenCardState state, KitchenCardActions actions, QWidget* parent = nullptr);
    ~KitchenOrderCard() override;

    const KitchenCardState& state() const { return m_state; }
    // Draws another state of the same card (same key) in place.
    void setState(KitchenCardState state, KitchenCardActions actions);
    // Shows other numbers on the pending badges (another order took or served an item): the
    // badges change in place, and the card is laid out again only where a badge comes or goes.
    void setPendingCounts(QHash<QString, int> counts);
    // Redraws the relative times from the clock.
    void refreshTimes();
    // The header's serve tap and the priority gesture (public for tests and screenshots).
    bool tapHeaderName();
    void priorityGesture();

    static constexpr int kLongPressMs = 600;

    // A card's size hint is worked out once per content (a new state or a selection clears it).
    QSize sizeHint() const override;

    // What the panel holding the card paints behind it.
    const QList<KitchenCardShadow>& shadows() const { return m_shadows; }
    int cornerRadius() const { return m_radius; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopLongPress();
    // One line row as drawn: what it shows beside the line itself.
    struct RowSlot {
        QWidget* holder = nullptr;
        QString id;       // the line's id
        QString roundKey; // its round's key
        OrderLine line;
        QString docId;
        QString tint;
        bool selecting = false;
        bool selected = false;
        int pendingCount = 0;
        bool sameDrawing(const RowSlot& other) const;
        // The same drawing apart from the pending badge's number.
        bool sameDrawingBut(const RowSlot& other) const;
    };

    void build();
    void buildLineArea();
    // What the card is made of apart from its header and its line rows; a state that differs in
    // it is built anew.
    QString structureKey() const;
    QString headerKey() const;
    // Draws a state of the same structure in place: header, frame, changed rows and times.
    void updateInPlace();
    QWidget* buildHeader(const QColor& color);
    QWidget* buildTimeBar(qint64 atMs, bool delayed);
    QWidget* buildZomatoBody(const TableGroup& round);
    void addRoundRows(QLayout* layout, const TableGroup& round);
    RowSlot rowFor(const TableGroup& round, const OrderLine& line) const;
    QWidget* buildRow(const RowSlot& slot);
    // Brings one round's rows to its lines: rows of lines gone are taken out, rows of new lines
    // put in place, changed rows replaced; `rows` receives them in order. `beforeChange` runs
    // before the first row is put in or taken out (a new badge number changes none).
    bool updateRoundRows(const TableGroup& round, QWidget* anchor, QList<RowSlot>& old,
                         QList<RowSlot>& rows, const std::function<void()>& beforeChange);
    void applyFrame(const QColor& header);
    void updateShadowArea(const QRect& area);
    // Sets the number of the pending badge in a row's holder (false: the row shows none).
    static bool setPendingCount(QWidget* holder, int count);

    KitchenCardState m_state;
    KitchenCardActions m_actions;
    QWidget* m_header = nullptr;
    QLabel* m_serial = nullptr;
    QWidget* m_lineArea = nullptr;
    QList<RowSlot> m_rows;          // the line area's rows in order
    QList<QWidget*> m_roundAnchors; // per round, what its rows follow (none: the area's top)
    QString m_structureKey;
    QString m_headerKey;
    QList<KitchenCardShadow> m_shadows;
    QList<std::pair<QLabel*, qint64>> m_times;
    QTimer m_longPress;
    mutable QSize m_sizeHint;
    QColor m_fill = Qt::white;
    QColor m_border;
    double m_borderWidth = 1;
    int m_radius = 12;
    ui::Subscription m_selectionSubscription;
};

} // namespace velmora
