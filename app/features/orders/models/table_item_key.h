#pragma once

#include "app/records/table_order.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace velmora {

// The identity of one stored order line: the order document, the stored groupIndex of the line's
// round, and the line's position among the stored lines of that round (counted in the order of
// the document's items, from 0).
//
// A key is positional. So that an edit made from an older snapshot cannot reach a line that has
// moved into that position since, a key made from a line also remembers the line's name and item
// id (lineName, lineItemId); the line edits refuse to write when the stored line at the position
// is no longer that line. These two are not part of the key's identity: equality, hash and id()
// use the three positional fields only.
class TableItemKey {
public:
    TableItemKey() = default;
    TableItemKey(QString docId, int groupIndex, int itemIndexInGroup);
    TableItemKey(QString docId, int groupIndex, int itemIndexInGroup, QString lineName,
                 QString lineItemId);

    // The key of a line of the order docId: its round and position, remembering its name and
    // itemId.
    static TableItemKey forLine(const QString& docId, const OrderLine& line);

    const QString& docId() const { return m_docId; }
    int groupIndex() const { return m_groupIndex; }
    int itemIndexInGroup() const { return m_itemIndexInGroup; }

    // docId|groupIndex|itemIndexInGroup, e.g. "D|1|0".
    QString id() const;

    bool hasLineIdentity() const { return m_lineName.has_value(); }
    const std::optional<QString>& lineName() const { return m_lineName; }
    const std::optional<QString>& lineItemId() const { return m_lineItemId; }
    // True when the key carries no identity, or the line's name and itemId equal it.
    bool matchesLine(const OrderLine& line) const;

    friend bool operator==(const TableItemKey& a, const TableItemKey& b) {
        return a.m_docId == b.m_docId && a.m_groupIndex == b.m_groupIndex &&
               a.m_itemIndexInGroup == b.m_itemIndexInGroup;
    }

private:
    QString m_docId;
    int m_groupIndex = 0;
    int m_itemIndexInGroup = 0;
    std::optional<QString> m_lineName;
    std::optional<QString> m_lineItemId;
};

inline size_t qHash(const TableItemKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.docId(), key.groupIndex(), key.itemIndexInGroup());
}

} // namespace velmora

template <> struct std::hash<velmora::TableItemKey> {
    size_t operator()(const velmora::TableItemKey& key) const noexcept { return qHash(key); }
};
