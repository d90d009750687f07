#pragma once

#include "app/features/transactions/models/billing_types.h"
#include "app/records/table_order.h"
#include "platform/docstore/value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// Settling a bill against the open order it bills: which stored lines the bill takes, which stay.
//
// Every stored line has an id: its `lineId` field, or (for a line stored without one) an id made
// from its round, position, time and name, the same on every device that reads the same order.
// A line shown for billing is a merged line (one per name and category); its `sourceLines` field
// lists the stored lines it was made of, each with its id and the quantity that was shown. The
// settle takes exactly those quantities off the order, so a round or a quantity another device
// added after the billing read stays on the order, and a line that was billed elsewhere meanwhile
// is refused instead of billed twice.
//
// Pure values; any thread.
namespace bill_settlement {

inline constexpr auto kLineId = "lineId";
inline constexpr auto kSourceLines = "sourceLines";
inline constexpr auto kBilledOn = "billedOn";
inline constexpr auto kSettledLines = "settledLines";

// The ids of the lines, in their order. Lines without a stored id get one from their place and
// content; a repeated id gets "-2", "-3", … in the order of the lines.
QStringList lineIds(const QList<OrderLine>& lines);

// The lines of the rounds, in round order, each with its id in `lineId`.
QList<OrderLine> identifiedLines(const QList<OrderRound>& rounds);

// The order's lines as billing shows them: lines not yet on a bill (no `billedOn`), merged by
// name and category id with their quantities added, earliest addedAt, without groupIndex and
// serve flags, each with `sourceLines` naming the stored lines and their quantities.
QList<OrderLine> billableLines(const QList<OrderRound>& rounds);

// The stored lines a shown line was made of: id and quantity seen.
struct SeenLine {
    QString lineId;
    qint64 quantity = 0;
};
QList<SeenLine> seenLinesOf(const docstore::Map& shownLine);

// What settling does to the order.
struct Plan {
    // The order's lines after the settle, in order (billed lines kept for serving included).
    QList<OrderLine> remaining;
    // Why the settle cannot go ahead (lines already billed or changed): nothing may be stored.
    QStringList refusals;
    // Lines or quantities the order gained after it was read: they stay on it, unbilled.
    QList<OrderLine> gained;
    // Stored line ids taken off the order whole by this bill.
    QStringList settledIds;
    // True when every line that remains is on a bill.
    bool allBilled = true;
};

// shown: the lines billed (quantity above 0) and, withdrawn, lines shown and taken off the order
// without being billed (their quantities lowered or removed on the billing page). Both carry
// `sourceLines`; a billed line without it was not on the stored order (a new cart line).
// settled: the order's record of line ids already taken off by a bill (id → bill number).
// keepForServing: the billed lines stay on the order, marked with billNumber; otherwise they
// leave it, and so do lines billed earlier.
Plan plan(const QList<OrderRound>& stored, const QList<docstore::Map>& shown,
          const QList<docstore::Map>& withdrawn, const QHash<QString, QString>& settled,
          bool keepForServing, const QString& billNumber);

// The refusal message shown to the user for a plan's refusals.
QString refusalMessage(const QStringList& refusals);

} // namespace bill_settlement

} // namespace velmora
