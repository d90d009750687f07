/*
 * Builds an index of pending dishes across orders, so that the kitchen can see how many orders
 * wait for the same dish. fromLines groups the lines by normalized dish name and then by document,
 * adding up quantities; the lookups read the finished result. Names are compared trimmed and in
 * lower case throughout, while the first spelling met is kept for display. The static helpers at
 * the end derive variant names, table labels and quantities from text and order lines without
 * touching an index.
 */
#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"

#include "app/core/utils/order_name_utils.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora {

namespace {

// Collects one dish while the lines are read. A hash has no order, so docOrder remembers in which
// order the documents were first met.
struct ItemAccumulator {
    QString displayName;
    QStringList docOrder;
    QHash<QString, KitchenCrossTablePendingEntry> byDoc;
};

} // namespace

std::optional<QString> KitchenCrossTablePendingEntry::remarksText() const {
    if (remarks.isEmpty()) {
        return std::nullopt;
    }
    return remarks.join(QStringLiteral(" · "));
}

KitchenCrossTablePendingIndex
KitchenCrossTablePendingIndex::fromLines(const QList<KitchenCrossTablePendingLine>& lines) {
    QStringList order;
    QHash<QString, ItemAccumulator> items;
    for (const KitchenCrossTablePendingLine& line : lines) {
        // Delivery orders are left out, so the counts cover the other orders only.
        if (line.isZomato) {
            continue;
        }
        const QString name = line.itemName.trimmed();
        if (name.isEmpty()) {
            continue;
        }
        // "Dal Fry" and " dal fry" share the key "dal fry" and count as one dish.
        const QString key = normalizeItemName(name);
        auto item = items.find(key);
        if (item == items.end()) {
            order.append(key);
            item = items.insert(key, ItemAccumulator{name, {}, {}});
        }
        const QString docId = line.itemKey.docId();
        const QString remarks = line.remarks.value_or(QString()).trimmed();
        auto entry = item->byDoc.find(docId);
        if (entry == item->byDoc.end()) {
            item->docOrder.append(docId);
            KitchenCrossTablePendingEntry created;
            created.docId = docId;
            created.tableName = line.tableName;
            created.qty = line.qty;
            created.addedAt = line.addedAt;
            created.itemKeys = {line.itemKey};
            if (!remarks.isEmpty()) {
                created.remarks.append(remarks);
            }
            item->byDoc.insert(docId, created);
            continue;
        }
        // A further line of a dish already met in this order: 2 and 3 make one entry with quantity
        // 5, not two entries.
        entry->qty += line.qty;
        // The entry keeps the latest time of its lines, so adding more of a dish to an order moves
        // that order back in the sorting below.
        if (!(entry->addedAt > line.addedAt)) {
            entry->addedAt = line.addedAt;
        }
        entry->itemKeys.append(line.itemKey);
        // The same remark on several lines is listed once. The comparison minds upper and lower
        // case.
        if (!remarks.isEmpty() && !entry->remarks.contains(remarks)) {
            entry->remarks.append(remarks);
        }
    }

    KitchenCrossTablePendingIndex index;
    for (const QString& key : order) {
        const ItemAccumulator& item = items[key];
        Summary summary;
        summary.displayName = item.displayName;
        for (const QString& docId : item.docOrder) {
            summary.entries.append(item.byDoc.value(docId));
        }
        // The stable sort leaves entries with equal times in the order their documents were first
        // met.
        std::stable_sort(summary.entries.begin(), summary.entries.end(),
                         [](const auto& a, const auto& b) { return a.addedAt < b.addedAt; });
        for (const auto& entry : summary.entries) {
            summary.totalQty += entry.qty;
        }
        // The key goes into both members together; the other methods look up each key of m_order
        // in m_summaries without checking that it is there.
        index.m_order.append(key);
        index.m_summaries.insert(key, summary);
    }
    return index;
}

std::optional<KitchenCrossTablePendingSummary>
KitchenCrossTablePendingIndex::summaryForItemName(const QString& name) const {
    const QString key = normalizeItemName(name);
    if (key.isEmpty()) {
        return std::nullopt;
    }
    const auto found = m_summaries.constFind(key);
    // A dish pending in a single order gives no summary here, while pendingOrderCount returns 1
    // for it.
    if (found == m_summaries.constEnd() || found->entries.size() < 2) {
        return std::nullopt;
    }
    return *found;
}

QList<KitchenCrossTablePendingSummary>
KitchenCrossTablePendingIndex::variantGroupsForItemName(const QString& name) const {
    const QString key = normalizeItemName(name);
    // For "Dal (Half)" the key is "dal (half)" and the base is "dal", so the result also takes in
    // "Dal" and "Dal (Full)". Unlike summaryForItemName, a variant pending in a single order is
    // included.
    const QString base = normalizeItemName(variantBaseName(name));
    if (base.isEmpty()) {
        return {};
    }
    QList<Summary> result;
    for (const QString& itemKey : m_order) {
        const Summary& summary = m_summaries[itemKey];
        if (normalizeItemName(variantBaseName(summary.displayName)) == base) {
            result.append(summary);
        }
    }
    // The dish asked for comes first and the others follow by their variant key. Asked for "Dal
    // (Full)", the order is Full, Half, then plain Dal.
    std::stable_sort(result.begin(), result.end(), [&key](const Summary& a, const Summary& b) {
        const bool aIsKey = normalizeItemName(a.displayName) == key;
        const bool bIsKey = normalizeItemName(b.displayName) == key;
        if (aIsKey != bIsKey) {
            return aIsKey;
        }
        return variantSortKey(a.displayName) < variantSortKey(b.displayName);
    });
    return result;
}

QList<KitchenCrossTablePendingSummary> KitchenCrossTablePendingIndex::allSummaries() const {
    QList<Summary> result;
    for (const QString& key : m_order) {
        result.append(m_summaries[key]);
    }
    return result;
}

QList<KitchenCrossTablePendingSummary> KitchenCrossTablePendingIndex::multiTableSummaries() const {
    QList<Summary> result;
    for (const QString& key : m_order) {
        if (m_summaries[key].entries.size() >= 2) {
            result.append(m_summaries[key]);
        }
    }
    return result;
}

QString KitchenCrossTablePendingIndex::normalizeItemName(const QString& name) {
    static QHash<QString, QString> known;
    // The cache is keyed by the name as given, so two spellings take two entries that hold the
    // same text.
    if (const auto found = known.constFind(name); found != known.cend()) {
        return *found;
    }
    // A menu has some hundreds of names; a cache grown past that is started again.
    if (known.size() >= 4096) {
        known.clear();
    }
    QString normalized = name.trimmed().toLower();
    known.insert(name, normalized);
    return normalized;
}

int KitchenCrossTablePendingIndex::pendingOrderCount(const QString& name) const {
    const auto found = m_summaries.constFind(normalizeItemName(name));
    return found == m_summaries.constEnd() ? 0 : static_cast<int>(found->entries.size());
}

QString KitchenCrossTablePendingIndex::variantBaseName(const QString& name) {
    // Needs a space before the bracket and text in front of it: "Dal(Half)" is its own base. With
    // two brackets only the last is cut off, so "Roti (Butter) (Half)" gives "Roti (Butter)".
    static const QRegularExpression variant(QStringLiteral("^(.+)\\s+\\(([^)]+)\\)$"));
    const QString trimmed = name.trimmed();
    const QRegularExpressionMatch match = variant.match(trimmed);
    return match.hasMatch() ? match.captured(1).trimmed() : trimmed;
}

QString KitchenCrossTablePendingIndex::variantSortKey(const QString& name) {
    static const QRegularExpression label(QStringLiteral("\\(([^)]+)\\)$"));
    const QRegularExpressionMatch match = label.match(name.trimmed());
    // The digit in front sets the order: half, full, then the rest by label. A name without a
    // label gives "2-", which comes before "2-large".
    const QString text = match.hasMatch() ? match.captured(1).trimmed().toLower() : QString();
    if (text == QLatin1String("half")) {
        return QStringLiteral("0-half");
    }
    if (text == QLatin1String("full")) {
        return QStringLiteral("1-full");
    }
    return QStringLiteral("2-") + text;
}

QString KitchenCrossTablePendingIndex::tableShortLabel(const QString& name) {
    // Not tied to the start of the name, so "Garden Table 12" becomes T12 as well.
    static const QRegularExpression tableNumber(QStringLiteral("table\\s*(\\d+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression takeAwayPrefix(QStringLiteral("^take\\s*away\\s*"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = name.trimmed();
    if (const QRegularExpressionMatch match = tableNumber.match(trimmed); match.hasMatch()) {
        return QLatin1Char('T') + match.captured(1);
    }
    if (isTakeAwayOrderName(trimmed)) {
        // remove changes the string in place, so it works on a copy. "Take Away 7" leaves "7"; an
        // empty or overlong rest falls through to the general rule below.
        const QString rest = QString(trimmed).remove(takeAwayPrefix).trimmed();
        if (!rest.isEmpty() && rest.size() <= 14) {
            return rest;
        }
    }
    if (trimmed.size() <= 14) {
        return trimmed;
    }
    // Twelve characters and the ellipsis make 13, within the limit of 14 that uncut names may
    // reach.
    return trimmed.left(12) + QStringLiteral("…");
}

QString KitchenCrossTablePendingIndex::formatTimeLabel(const QString& text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("just now")) {
        return QStringLiteral("Just now");
    }
    // Lower-cases the text and raises its first letter; a leading digit stays as it is. Texts
    // without this ending, such as "yesterday", are returned unchanged.
    if (lower.endsWith(QLatin1String(" ago"))) {
        return lower.left(1).toUpper() + lower.mid(1);
    }
    return text;
}

int KitchenCrossTablePendingIndex::lineQuantity(const OrderLine& line) {
    // Limits the value before narrowing it to int, so a huge quantity can't overflow: 0 or less
    // counts as 1, and 5000 as 999.
    return static_cast<int>(std::clamp<qint64>(line.quantity(), 1, 999));
}

} // namespace velmora
