/*
 * Prepares an order for billing: reads the stored order, matches the caller's lines against it,
 * then loads the tax rates. prepare() runs these steps in that order and ends with a refusal when
 * one fails, so an exception from readOrder() reaches the caller as a message. linesToSettle()
 * does no I/O and compares three lists: what the caller shows, what it saw stored and what is
 * billable now. No state is kept between calls.
 */
#include "app/features/transactions/controllers/billing_flow_controller.h"

#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/transactions/models/bill_settlement.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/service_registry.h"

#include <QMap>
#include <QSet>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("BillingFlowController");

// Price and round play no part in matching, while the same name in another category is a separate
// line.
QString keyOf(const OrderLine& line) {
    return line.name() + u'_' + line.categoryId();
}

// The stored order as billing reads it: by id when known, else the first order of that name.
struct FreshOrder {
    QString id;
    QList<OrderRound> rounds;
    QStringList addedByNames;
};

[[nodiscard]] QCoro::Task<std::optional<FreshOrder>> readOrder(QString tableName,
                                                               std::optional<QString> docId) {
    TablesRepository* registered = ui::Registry::tryFind<TablesRepository>();
    if (!registered) {
        throw AppError(QStringLiteral("TablesRepository is not registered."));
    }
    // The coroutine works on its own copy, so it does not rely on the registered object staying in
    // place across a co_await.
    const TablesRepository repository = *registered;
    QString id = docId.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        const docstore::Query byName =
            repository.tables()
                .where(QStringLiteral("name"), docstore::Op::equal, tableName)
                .limit(1);
        std::optional<docstore::QuerySnapshot> found;
        // The server is asked first. C++ does not allow co_await inside a catch handler, so a
        // failure only leaves `found` empty and the retry follows below; an error from that second
        // read does reach the caller.
        try {
            found = co_await byName.get(docstore::Source::server);
        } catch (const std::exception&) {
        }
        if (!found) {
            found = co_await byName.get(docstore::Source::defaultSource);
        }
        if (found->empty()) {
            co_return std::nullopt;
        }
        // The name lookup only supplies an id. The document is read again by it, so both ways in
        // share the same server-first read and the same existence check.
        id = found->docs().first().id();
    }
    const docstore::DocumentReference ref = repository.tables().doc(id);
    std::optional<docstore::DocumentSnapshot> snapshot;
    try {
        snapshot = co_await ref.get(docstore::Source::server);
    } catch (const std::exception&) {
    }
    if (!snapshot) {
        snapshot = co_await ref.get(docstore::Source::defaultSource);
    }
    if (!snapshot->exists()) {
        co_return std::nullopt;
    }
    const docstore::Map data = snapshot->data();
    co_return FreshOrder{id, decodeOrderRounds(data.value(QStringLiteral("items"))),
                         decodeAddedBy(data).names};
}

QString quantityText(const QString& name, qint64 quantity) {
    return QStringLiteral("%1 \u00D7%2").arg(name).arg(quantity);
}

} // namespace

SettleLines BillingFlowController::linesToSettle(const QList<OrderLine>& callerLines,
                                                 const QList<OrderLine>& storedLinesSeen,
                                                 const QList<OrderLine>& billable) {
    QMap<QString, qint64> seen;
    for (const OrderLine& line : storedLinesSeen) {
        // Quantities are summed by key, so a name and category seen in several rounds counts as
        // one amount.
        seen[keyOf(line)] += line.quantity();
    }
    QMap<QString, qsizetype> storedIndex;
    for (qsizetype i = 0; i < billable.size(); ++i) {
        // A repeated key would overwrite the earlier index, so `billable` has to hold one merged
        // line for each name and category.
        storedIndex.insert(keyOf(billable[i]), i);
    }
    // The stored lines of one name and category, up to `quantity`, oldest first.
    const auto take = [](const OrderLine& stored, qint64 quantity) {
        docstore::Array sources;
        for (const bill_settlement::SeenLine& source :
             bill_settlement::seenLinesOf(stored.fields())) {
            if (quantity <= 0) {
                break;
            }
            // Asked for 3 from stored lines of 2 and 2, this takes 2 from the first and 1 from the
            // second.
            const qint64 part = std::min(quantity, source.quantity);
            sources.append(docstore::Value(
                docstore::Map{{QString::fromLatin1(bill_settlement::kLineId), source.lineId},
                              {QStringLiteral("qty"), part}}));
            quantity -= part;
        }
        return sources;
    };
    const QString sourcesKey = QString::fromLatin1(bill_settlement::kSourceLines);

    SettleLines result;
    QSet<QString> handled;
    for (const OrderLine& line : callerLines) {
        const QString key = keyOf(line);
        OrderLine shown = line;
        // Stored lines named in the caller's copy are dropped; the list is set again only from the
        // order as just read.
        shown.removeField(sourcesKey);
        // The first caller line with a key claims the whole seen quantity. A second one counts as
        // new, otherwise the same stored items would be taken twice.
        const qint64 wasSeen = handled.contains(key) ? 0 : seen.value(key, 0);
        handled.insert(key);
        const auto found = storedIndex.constFind(key);
        const qint64 stored = found == storedIndex.constEnd() ? 0 : billable[*found].quantity();
        // With 3 seen, 2 still stored and 3 shown, 2 are taken and 1 is gone, so 2 are billed and
        // the missing one is reported.
        const qint64 taken = std::min(wasSeen, stored);
        const qint64 gone = wasSeen - taken;
        if (gone > 0) {
            result.goneElsewhere.append(quantityText(line.name(), gone));
        }
        const qint64 billed = line.quantity() - gone;
        const docstore::Array sources =
            taken > 0 ? take(billable[*found], taken) : docstore::Array{};
        // Nothing is left to bill, yet the stored items the caller saw must still come off the
        // order. With 2 seen, 1 stored and 1 shown, billed is 0 and the one stored item is
        // withdrawn.
        if (billed <= 0) {
            if (!sources.isEmpty()) {
                docstore::Map withdrawn = shown.fields();
                withdrawn.insert(sourcesKey, docstore::Value(sources));
                result.withdrawn.append(withdrawn);
            }
            continue;
        }
        shown.setQuantity(billed);
        if (!sources.isEmpty()) {
            shown.setField(sourcesKey, docstore::Value(sources));
        }
        result.lines.append(shown);
    }
    // Stored lines the caller saw and left out: taken off as seen. Beyond what it saw: stay.
    for (const OrderLine& stored : billable) {
        const QString key = keyOf(stored);
        // Keys handled above count as 0 here, because their stored items were already taken by the
        // caller's line.
        const qint64 wasSeen = handled.contains(key) ? 0 : seen.value(key, 0);
        const qint64 taken = std::min(wasSeen, stored.quantity());
        if (taken > 0) {
            docstore::Map withdrawn = stored.fields();
            withdrawn.insert(sourcesKey, docstore::Value(take(stored, taken)));
            result.withdrawn.append(withdrawn);
        }
        // This uses the full seen quantity even for handled keys: with 1 seen and 2 stored, 1 is
        // reported as added.
        const qint64 seenOfKey = seen.value(key, 0);
        if (stored.quantity() > seenOfKey) {
            result.addedElsewhere.append(
                quantityText(stored.name(), stored.quantity() - seenOfKey));
        }
    }
    // Keys in neither the caller's lines nor the billable ones were reached by no loop above. The
    // name is looked up in the seen lines because the map holds only the joined key, and the break
    // gives one message per key.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (!handled.contains(it.key()) && !storedIndex.contains(it.key()) && it.value() > 0) {
            for (const OrderLine& line : storedLinesSeen) {
                if (keyOf(line) == it.key()) {
                    result.goneElsewhere.append(quantityText(line.name(), it.value()));
                    break;
                }
            }
        }
    }
    return result;
}

QCoro::Task<BillingPreparation>
BillingFlowController::prepare(QList<OrderLine> lines, QString tableName,
                               std::optional<QString> addedByUserName, BillingFlowOptions options) {
    BillingPreparation prepared;
    prepared.lines = lines;
    if (addedByUserName) {
        prepared.addedByUserName = addedByUserName->trimmed();
    }
    const bool knownOrder = !options.orderDocId.value_or(QString()).trimmed().isEmpty();
    try {
        std::optional<FreshOrder> fresh;
        if (!options.orderNotStored) {
            fresh = co_await readOrder(tableName, options.orderDocId);
        }
        // Only an order named by id is refused when missing. A name without a match goes on as a
        // bill with no stored order, keeping the caller's lines unchanged.
        if (!fresh && knownOrder) {
            prepared.refusal = QString::fromLatin1(TransactionsRepository::kOrderGoneMessage);
            co_return prepared;
        }
        if (fresh) {
            prepared.orderDocId = fresh->id;
            prepared.settle = linesToSettle(lines, options.storedLinesSeen.value_or(lines),
                                            bill_settlement::billableLines(fresh->rounds));
            prepared.lines = prepared.settle.lines;
        }
        // A blank name from the caller counts as absent and gives way to the names stored with the
        // order.
        if (!prepared.addedByUserName || prepared.addedByUserName->isEmpty()) {
            prepared.addedByUserName =
                fresh ? TableOrderSnapshot{{}, fresh->addedByNames}.addedByUserName()
                      : std::nullopt;
        }
    } catch (...) {
        debugLog(kTag, QStringLiteral("Fresh read of the order failed: ") + currentErrorMessage());
        prepared.refusal = QStringLiteral("Could not load the order: ") + currentErrorMessage();
        co_return prepared;
    }

    // A separate try block gives this failure its own message. The settled lines stay in the
    // result, so callers have to check `refusal` before using them.
    try {
        prepared.rates = co_await TaxSettingsService::load();
    } catch (...) {
        prepared.refusal = QStringLiteral("Could not load tax rates: ") + currentErrorMessage();
    }
    co_return prepared;
}

} // namespace velmora
