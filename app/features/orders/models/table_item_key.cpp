/*
 * Builds keys that point at an order line by round and position, writes them as text and checks
 * them against a line.
 */
#include "app/features/orders/models/table_item_key.h"

namespace velmora {

// Leaves name and item id unset, so matchesLine accepts whatever line it is given.
TableItemKey::TableItemKey(QString docId, int groupIndex, int itemIndexInGroup)
    : m_docId(std::move(docId))
    , m_groupIndex(groupIndex)
    , m_itemIndexInGroup(itemIndexInGroup) {}

TableItemKey::TableItemKey(QString docId, int groupIndex, int itemIndexInGroup, QString lineName,
                           QString lineItemId)
    : m_docId(std::move(docId))
    , m_groupIndex(groupIndex)
    , m_itemIndexInGroup(itemIndexInGroup)
    , m_lineName(std::move(lineName))
    , m_lineItemId(std::move(lineItemId)) {}

TableItemKey TableItemKey::forLine(const QString& docId, const OrderLine& line) {
    return TableItemKey(docId, line.round(), line.position(), line.name(), line.itemId());
}

// The separators keep the numbers apart: round 1, position 12 gives "D|1|12", and round 11,
// position 2 gives "D|11|2".
QString TableItemKey::id() const {
    return m_docId + u'|' + QString::number(m_groupIndex) + u'|' +
           QString::number(m_itemIndexInGroup);
}

bool TableItemKey::matchesLine(const OrderLine& line) const {
    if (!m_lineName) {
        return true;
    }
    return line.name() == *m_lineName && line.itemId() == m_lineItemId.value_or(QString());
}

} // namespace velmora
