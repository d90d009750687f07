/*
 * Names an order line by its document, round and position in that round, so it can be found again
 * later. forLine() reads the positions from the line, with fallbacks from the caller, and also
 * remembers its name and item id. id() joins only the three position parts, while matchesLine()
 * uses the remembered texts to tell whether a line is still the same item.
 */
#include "app/features/tables/models/table_item_key.h"

#include "app/features/tables/services/table_item_served.h"
#include "app/features/tables/utils/line_values.h"

namespace velmora {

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

TableItemKey TableItemKey::forLine(const QString& docId, const docstore::Map& line,
                                   int fallbackGroupIndex, int fallbackItemIndex) {
    return TableItemKey(docId, TableItemServed::firestoreGroupIndexFor(line, fallbackGroupIndex),
                        TableItemServed::itemIndexInGroupFor(line, fallbackItemIndex),
                        tables_detail::valueText(line.value(QStringLiteral("name"))),
                        tables_detail::valueText(line.value(QStringLiteral("itemId"))));
}

// Document "a", round 1, position 0 gives "a|1|0".
// TableServeChangeUtils::newlyServedTableItemKeyIds builds the same form, so the two must change
// together.
QString TableItemKey::id() const {
    return m_docId + u'|' + QString::number(m_groupIndex) + u'|' +
           QString::number(m_itemIndexInGroup);
}

bool TableItemKey::matchesLine(const docstore::Map& line) const {
    // A key made without a name has nothing to compare and accepts any line.
    if (!m_lineName) {
        return true;
    }
    return tables_detail::valueText(line.value(QStringLiteral("name"))) == *m_lineName &&
           tables_detail::valueText(line.value(QStringLiteral("itemId"))) ==
               m_lineItemId.value_or(QString());
}

} // namespace velmora
