/*
 * Merges the unbilled lines of an open order into the lines a bill shows, and later works out what
 * that bill takes off the order. The line id links the two steps: identifiedLines gives one to
 * each stored line, billableLines records it with the quantity in `sourceLines`, and plan looks
 * the stored line up by it again. Both steps must therefore derive ids in the same way from the
 * same stored fields. Within plan, refusals are collected first, and the new order is built only
 * when there are none.
 */
#include "app/features/transactions/models/bill_settlement.h"

#include "app/records/line_values.h"

#include <QCryptographicHash>
#include <QSet>

namespace velmora::bill_settlement {

using docstore::Array;
using docstore::Map;
using docstore::Value;

namespace {

const QString kQty = QStringLiteral("qty");
const QString kName = QStringLiteral("name");

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Null and empty text come out the same, so callers test for a missing field with isEmpty() alone.
QString textOf(const Value& value) {
    return value.isNull() ? QString() : line_values::valueText(value);
}

qint64 quantityOf(const Value& value) {
    return line_values::truncatedNumber(value).value_or(0);
}

QString derivedId(const OrderLine& line) {
    const auto at = line.addedAt();
    // A line without a time counts as time 0, so round 1, position 0 and name Tea give
    // "1|0|0|Tea". The name is filled in last, so a percent sign in it cannot be taken for a
    // placeholder. Changing this format changes the id of each line stored without one.
    const QString basis = QStringLiteral("%1|%2|%3|%4")
                              .arg(line.round())
                              .arg(line.position())
                              .arg(at ? at->toMSecsSinceEpoch() : 0)
                              .arg(line.name());
    const QByteArray digest =
        QCryptographicHash::hash(basis.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("L") + QString::fromLatin1(digest.left(16));
}

// Two lines merge in billableLines when this text is equal. No other field plays a part, and the
// merged line keeps the remaining fields of the first one.
QString mergeKey(const OrderLine& line) {
    const Value name = line.field(kName);
    return (name.isNull() ? QStringLiteral("null") : line_values::valueText(name)) + u'_' +
           line_values::valueText(line.field(QStringLiteral("categoryId")));
}

QString describe(const QString& name, qint64 quantity) {
    return QStringLiteral("%1 ×%2").arg(name.isEmpty() ? QStringLiteral("-") : name).arg(quantity);
}

} // namespace

QStringList lineIds(const QList<OrderLine>& lines) {
    QStringList ids;
    QHash<QString, int> seen;
    for (const OrderLine& line : lines) {
        QString id = textOf(line.field(key(kLineId))).trimmed();
        if (id.isEmpty()) {
            id = derivedId(line);
        }
        // Three lines with the id A come out as A, A-2 and A-3. The suffix depends on the order of
        // the lines, so callers must pass them in a stable order.
        const int count = ++seen[id];
        ids.append(count == 1 ? id : QStringLiteral("%1-%2").arg(id).arg(count));
    }
    return ids;
}

QList<OrderLine> identifiedLines(const QList<OrderRound>& rounds) {
    QList<OrderLine> lines;
    for (const OrderRound& round : rounds) {
        for (const OrderLine& line : round.lines) {
            OrderLine placed = line;
            // Written before lineIds sees the line, since a derived id takes in its round.
            placed.setField(QStringLiteral("groupIndex"), Value(round.groupIndex));
            lines.append(placed);
        }
    }
    const QStringList ids = lineIds(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i].setField(key(kLineId), Value(ids[i]));
    }
    return lines;
}

QList<OrderLine> billableLines(const QList<OrderRound>& rounds) {
    QList<OrderLine> merged;
    QList<Array> sources;
    QHash<QString, qsizetype> indexByKey;
    for (const OrderLine& line : identifiedLines(rounds)) {
        if (!textOf(line.field(key(kBilledOn))).isEmpty()) {
            continue;
        }
        const qint64 qty = line.quantity();
        if (qty <= 0) {
            continue;
        }
        const Map source{{key(kLineId), line.field(key(kLineId))}, {kQty, Value(qty)}};
        const QString mergeBy = mergeKey(line);
        const auto found = indexByKey.constFind(mergeBy);
        if (found == indexByKey.constEnd()) {
            OrderLine copy(line.fields(), 0, static_cast<int>(merged.size()));
            // These fields belong to a single stored line, while the merged line may stand for
            // several. The ids live on in `sourceLines`.
            for (const char* field : {"groupIndex", "isServed", "servedAt", kLineId}) {
                copy.removeField(key(field));
            }
            if (!copy.field(QStringLiteral("addedAt")).isTimestamp()) {
                copy.removeField(QStringLiteral("addedAt"));
            }
            indexByKey.insert(mergeBy, merged.size());
            merged.append(copy);
            sources.append(Array{Value(source)});
            continue;
        }
        // Tea ×2 in one round and Tea ×1 in the next become one line of 3, with the sources 2 and
        // 1. The reference stays valid because this pass appends nothing more to merged.
        OrderLine& first = merged[*found];
        first.setQuantity(first.quantity() + qty);
        const auto at = line.addedAt();
        if (at && (!first.addedAt() || *first.addedAt() > *at)) {
            first.setAddedAt(*at);
        }
        sources[*found].append(Value(source));
    }
    // Done after the loop, because a later line can still add to a source list.
    for (qsizetype i = 0; i < merged.size(); ++i) {
        merged[i].setField(key(kSourceLines), Value(sources[i]));
    }
    return merged;
}

QList<SeenLine> seenLinesOf(const Map& shownLine) {
    QList<SeenLine> seen;
    for (const Value& item : shownLine.value(key(kSourceLines)).toArray()) {
        const Map source = item.toMap();
        const QString id = textOf(source.value(key(kLineId))).trimmed();
        const qint64 qty = quantityOf(source.value(kQty));
        // Entries without an id or a positive quantity are dropped, so plan can add up the rest
        // unchecked.
        if (!id.isEmpty() && qty > 0) {
            seen.append(SeenLine{id, qty});
        }
    }
    return seen;
}

Plan plan(const QList<OrderRound>& stored, const QList<Map>& shown, const QList<Map>& withdrawn,
          const QHash<QString, QString>& settled, bool keepForServing, const QString& billNumber) {
    Plan result;
    const QList<OrderLine> lines = identifiedLines(stored);
    QHash<QString, qsizetype> byId;
    int lastRound = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        byId.insert(textOf(lines[i].field(key(kLineId))), i);
        lastRound = std::max(lastRound, lines[i].round());
    }

    // What the shown lines take off each stored line, and the name they were shown under.
    QHash<QString, qint64> taken;
    QHash<QString, QString> shownName;
    QStringList order;
    // Billed and withdrawn quantities come off the same stored line, so 2 billed and 1 withdrawn
    // take 3. The separate list keeps refusals in the order shown, which a QHash would not.
    for (const QList<Map>* list : {&shown, &withdrawn}) {
        for (const Map& line : *list) {
            for (const SeenLine& seen : seenLinesOf(line)) {
                if (!taken.contains(seen.lineId)) {
                    order.append(seen.lineId);
                    shownName.insert(seen.lineId, textOf(line.value(kName)));
                }
                taken[seen.lineId] += seen.quantity;
            }
        }
    }
    for (const QString& id : order) {
        const qint64 want = taken.value(id);
        const QString name = shownName.value(id);
        const auto found = byId.constFind(id);
        const QString billedOn =
            found == byId.constEnd() ? QString() : textOf(lines[*found].field(key(kBilledOn)));
        // A stored line with `billedOn` names its bill itself. One that is gone, or holds less
        // than was shown (2 stored, 3 wanted), is looked up in settled, and without an entry there
        // it counts as changed elsewhere.
        if (!billedOn.isEmpty()) {
            result.refusals.append(describe(name, want) + QStringLiteral(" is already on ") +
                                   billedOn + u'.');
        } else if (found == byId.constEnd() || lines[*found].quantity() < want) {
            const QString on = settled.value(id);
            result.refusals.append(describe(name, want) +
                                   (on.isEmpty() ? QStringLiteral(" was changed on another device.")
                                                 : QStringLiteral(" is already on ") + on + u'.'));
        }
    }
    // A refused plan returns with remaining empty and allBilled still true, so callers must look
    // at refusals before using the other fields.
    if (!result.refusals.isEmpty()) {
        return result;
    }

    for (const OrderLine& line : lines) {
        const QString id = textOf(line.field(key(kLineId)));
        const bool billed = !textOf(line.field(key(kBilledOn))).isEmpty();
        if (billed) {
            if (keepForServing) {
                result.remaining.append(line);
            }
            continue;
        }
        // With 5 stored and 3 taken, 2 stay and count as gained. The contains test keeps a line
        // that was never shown from being listed as settled, even at quantity 0.
        const qint64 rest = line.quantity() - taken.value(id);
        if (taken.contains(id) && rest <= 0) {
            result.settledIds.append(id);
            continue;
        }
        OrderLine kept = line;
        if (taken.contains(id)) {
            kept.setQuantity(rest);
        }
        result.remaining.append(kept);
        result.gained.append(kept);
        result.allBilled = false;
    }
    if (keepForServing) {
        int k = 0;
        for (const Map& line : shown) {
            OrderLine billed(line);
            billed.removeField(key(kSourceLines));
            const QList<SeenLine> seen = seenLinesOf(line);
            // A merged line goes to the round of its first source. One without sources goes one
            // past the last stored round, which is round 0 when the order has no lines, as
            // lastRound is then -1.
            const int round = seen.isEmpty() || !byId.contains(seen.first().lineId)
                                  ? lastRound + 1
                                  : lines[byId.value(seen.first().lineId)].round();
            billed.setField(QStringLiteral("groupIndex"), Value(std::max(round, 0)));
            // Bill number B7 gives the ids B7-1, B7-2 and so on, in the order shown.
            billed.setField(key(kLineId), Value(QStringLiteral("%1-%2").arg(billNumber).arg(++k)));
            billed.setField(key(kBilledOn), Value(billNumber));
            result.remaining.append(billed);
        }
    }
    return result;
}

QString refusalMessage(const QStringList& refusals) {
    // Each refusal from plan already ends with a full stop, so a space is enough between them.
    return refusals.join(u' ') + QStringLiteral(" Open the bill again to see the order as it is.");
}

} // namespace velmora::bill_settlement
