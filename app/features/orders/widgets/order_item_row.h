#pragma once

#include "app/features/orders/models/table_item_key.h"
#include "app/features/orders/widgets/order_item_line.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class TableItemSelectionController;

// One order line as the dashboard and the kitchen show it: a leading mark (check box while its
// card selects, a tick for a served line), the quantity badge, the portion-aware name and the
// remarks. A tap starts a selection with this line or toggles it.
class OrderItemRow : public QFrame {
    Q_OBJECT

public:
    struct Options {
        // The line, placed in its round (its key is made from the round and position).
        OrderLine item;
        QString docId;
        TableItemSelectionController* selectionController = nullptr;
        bool selectionActive = false;
        bool lineSelected = false;
        OrderItemRowStyle rowStyle = OrderItemRowStyle::dashboard;
        bool allowServedSelection = false;
        // Kitchen only: other orders waiting for the same item, and the badge's action.
        std::optional<int> crossTablePendingCount;
        std::function<void()> onCrossTablePendingTap;
    };

    explicit OrderItemRow(Options options, QWidget* parent = nullptr);

    // The key this row names (rebuilt from its options, with the line's identity).
    TableItemKey key() const;
    bool isServed() const { return m_served; }
    bool showsCheckbox() const { return m_showCheckbox; }
    bool showsPendingBadge() const { return m_pendingBadge != nullptr; }

    // The kitchen's pending badge (count, tap action). The kitchen installs its own; without one a
    // plain count pill is shown.
    using PendingBadgeFactory =
        std::function<QWidget*(int count, std::function<void()> onTap, QWidget* parent)>;
    static void setPendingBadgeFactory(PendingBadgeFactory factory);

    // Simulates a tap (the same path as a mouse click).
    void tap();

    // The row's background: light green while selected, a stronger one when served; none else.
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Options m_options;
    bool m_served = false;
    bool m_showCheckbox = false;
    QWidget* m_pendingBadge = nullptr;
    QColor m_background;
};

} // namespace velmora
