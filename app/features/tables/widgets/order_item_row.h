#pragma once

#include "app/features/tables/models/table_item_key.h"
#include "platform/docstore/value.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class TableItemSelectionController;

// The two looks of an order line: the dashboard's cards and the kitchen's cards.
enum class OrderItemRowStyle { dashboard, kitchen };

// One order line as the dashboard and the kitchen show it: a leading mark (check box while its
// card selects, a tick for a served line), the quantity badge, the portion-aware name and the
// remarks. A tap starts a selection with this line or toggles it.
class OrderItemRow : public QFrame {
    Q_OBJECT

public:
    struct Options {
        docstore::Map item;
        QString docId;
        int groupIndex = 0;
        int itemIndexInGroup = 0;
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

    // The quantity shown: 1 when missing; an integer unchanged; otherwise its text read as an
    // integer, 1 when that fails (so a decimal 2.0 shows 1).
    static qint64 displayQuantity(const docstore::Map& item);

    // The kitchen's pending badge (count, tap action). The kitchen installs its own; without one a
    // plain count pill is shown.
    using PendingBadgeFactory =
        std::function<QWidget*(int count, std::function<void()> onTap, QWidget* parent)>;
    static void setPendingBadgeFactory(PendingBadgeFactory factory);

    // Simulates a tap (the same path as a mouse click).
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Options m_options;
    bool m_served = false;
    bool m_showCheckbox = false;
    QWidget* m_pendingBadge = nullptr;
};

} // namespace velmora
