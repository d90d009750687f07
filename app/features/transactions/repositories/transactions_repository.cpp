/*
 * Saves, edits and deletes bills so that the bill, the table order it settles, the day's number
 * counter and the sales totals change together or not at all. Each of these operations reads what
 * it needs inside a store transaction, works out the change from those reads and queues its writes
 * after them. runWithRetry runs such a body again from its first read after a conflict, so a body
 * must keep its results to itself until the commit. Totals are moved by the difference between two
 * states of a bill, not summed again. Store failures reach the caller as AppError with a readable
 * message.
 */
#include "app/features/transactions/repositories/transactions_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/records/bill.h"
#include "app/records/bill_stats.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/docstore/store_error.h"

#include <QElapsedTimer>

#include <QRandomGenerator>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <cmath>
#include <optional>

namespace velmora {

using docstore::DocumentReference;
using docstore::DocumentSnapshot;
using docstore::FieldValue;
using docstore::Map;
using docstore::SetOptions;
using docstore::StoreError;
using docstore::StoreErrorCode;
using docstore::Transaction;
using docstore::Value;

namespace {

// Several devices billing at the same moment conflict on the day's counter (and on the order they
// bill); each conflict runs the transaction again after a random pause that grows with the
// attempts, for as long as the budget lasts: under ordinary contention a cashier never sees a
// conflict.
constexpr std::chrono::milliseconds kRetryBudget{45000};
constexpr int kMaxPauseMs = 80;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Prefers the store's own text; a blank one is replaced by the fallback, whose %1 takes the name
// of the error code, so a fallback needs that placeholder.
QString storeMessage(const StoreError& error, const char* fallback) {
    if (!error.message().trimmed().isEmpty()) {
        return error.message();
    }
    return QString::fromLatin1(fallback).arg(docstore::storeErrorCodeName(error.code()));
}

// Daily totals are keyed "2026-03-09", while counters and bill numbers use "20260309"; the two
// forms must not be mixed, or totals end up in another document.
QString dayKeyOf(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// The day whose totals hold a stored bill: the date in its number ("BILL-yyyyMMdd-…", the day
// the device billed it), else the local day of its createdAt, else today. A bill made just
// before midnight is counted on its own day even when the server's time is already past it.
QDate dayOfBill(const DocumentSnapshot& bill) {
    const QString number = bill.get(BillFields::billId).toString().trimmed();
    const QStringList parts = number.split(QLatin1Char('-'));
    // "BILL-20260309-0007" splits into BILL, 20260309 and 0007. Eight characters alone are not
    // enough: "BILL-20261399-0001" gets this far, fails isValid and falls through to createdAt.
    if (parts.size() >= 3 && parts[0] == QLatin1String("BILL") && parts[1].size() == 8) {
        const QDate day = QDate::fromString(parts[1], QStringLiteral("yyyyMMdd"));
        if (day.isValid()) {
            return day;
        }
    }
    const Value createdAt = bill.get(BillFields::createdAt);
    if (createdAt.isTimestamp()) {
        return createdAt.toDateTime().toLocalTime().date();
    }
    return Clock::instance().now().date();
}

// Entries that are not maps are dropped without an error, so the result can be shorter than the
// stored array.
QList<Map> mapsOf(const Value& value) {
    QList<Map> result;
    for (const Value& item : value.toArray()) {
        if (item.isMap()) {
            result.append(item.toMap());
        }
    }
    return result;
}

Value arrayOf(const QList<Map>& maps) {
    docstore::Array values;
    values.reserve(maps.size());
    for (const Map& map : maps) {
        values.append(Value(map));
    }
    return Value(values);
}

// Runs body in a store transaction until it commits; conflicts (aborted) are retried after a
// random pause (full jitter, growing to kMaxPauseMs) while kRetryBudget lasts, every other
// failure ends it.
template <typename T>
[[nodiscard]] QCoro::Task<T> runWithRetry(std::shared_ptr<docstore::Store> store,
                                          std::function<QCoro::Task<T>(Transaction&)> body) {
    // Measures real elapsed time, independent of Clock, which may be set by hand.
    QElapsedTimer elapsed;
    elapsed.start();
    for (int attempt = 1;; ++attempt) {
        bool conflict = false;
        std::optional<T> result;
        try {
            // A new transaction for each attempt drops the writes queued by the failed one and
            // makes the body read everything afresh.
            Transaction transaction(store);
            // The result is held back until the commit succeeds. A body that returns early without
            // writes passes through the commit as well.
            result.emplace(co_await body(transaction));
            co_await transaction.commit();
        } catch (const StoreError& error) {
            // The budget is checked only after a conflict, so an attempt that is already running
            // may end later than kRetryBudget. An AppError from the body is not caught here and
            // ends the loop at once.
            if (error.code() != StoreErrorCode::aborted ||
                std::chrono::milliseconds(elapsed.elapsed()) >= kRetryBudget) {
                throw;
            }
            // C++ does not allow co_await inside a catch block, so the conflict is only noted here
            // and the pause follows below.
            conflict = true;
        }
        if (!conflict) {
            T value = std::move(*result);
            co_return value;
        }
        // The ceiling is 4 ms after the first attempt, then 8, 16, 32 and 64, and 80 from the
        // sixth on, where 128 is cut to kMaxPauseMs. Capping the shift at 6 keeps it from
        // overflowing after many attempts. The pause is drawn from 1 up to and including the
        // ceiling.
        const int ceiling = std::min(kMaxPauseMs, 2 << std::min(attempt, 6));
        const auto pause =
            std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, ceiling + 1));
        co_await QCoro::sleepFor(pause);
    }
}

// A missing, null or differently typed value reads as empty, which the callers treat as no id or
// no number.
QString textOf(const Value& value) {
    return value.isString() ? value.toString() : QString();
}

Value linesValue(const QList<OrderLine>& lines) {
    return Value(encodeStoredLines(lines));
}

// The fields are named for deletion because an update leaves a field it does not name as it was;
// without this the next guests' order would keep the names and notices of the last one.
void removeAddedByAndNotice(Map& update) {
    for (const char* field : {"addedByUserIds", "addedByUserNames", "addedByUserId",
                              "addedByUserName", "orderCompletionNotifiedAt",
                              "orderCompletionNotifiedBy", "orderCompletionNotifiedByUserId"}) {
        update.insert(key(field), FieldValue::deleteField());
    }
}

// The order's record of lines that bills took off it (line id → bill number).
QHash<QString, QString> settledLinesOf(const Map& order) {
    QHash<QString, QString> settled;
    const Map stored = order.value(key(bill_settlement::kSettledLines)).toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        settled.insert(it.key(), textOf(it.value()));
    }
    return settled;
}

// The order without the bill numbered billNumber (document id billDocId): unpaid, the bill's
// mark off its lines, the lines stay. Nothing when the order does not name that bill.
std::optional<Map> unpaidByBill(const Map& order, const QString& billDocId,
                                const QString& billNumber) {
    const bool namesBill = textOf(order.value(key("lastTransactionId"))) == billDocId;
    QList<OrderLine> lines =
        bill_settlement::identifiedLines(decodeOrderRounds(order.value(key("items"))));
    bool marked = false;
    for (OrderLine& line : lines) {
        // A line without a mark reads as an empty string, so without the check for an empty number
        // every unbilled line would match.
        if (!billNumber.isEmpty() &&
            textOf(line.field(key(bill_settlement::kBilledOn))) == billNumber) {
            line.removeField(key(bill_settlement::kBilledOn));
            marked = true;
        }
    }
    const bool paid = order.value(key("isPaid")) == Value(true);
    // Either sign is enough: the order is paid and names the bill, or a line carries its number. A
    // table cleared after its last bill still names that bill but is not paid and has no lines, so
    // it gives nothing here.
    if (!(namesBill && paid) && !marked) {
        return std::nullopt;
    }
    Map update{{key("isPaid"), Value(false)},
               {key("lastTransactionId"), FieldValue::deleteField()},
               {key("updatedAt"), FieldValue::serverTimestamp()}};
    // The lines are rewritten, and the revision raised, only when a mark came off; taking back the
    // paid state alone leaves both as they are.
    if (marked) {
        update.insert(key("items"), linesValue(lines));
        update.insert(key("orderRevision"),
                      Value(TablesRepository::orderRevisionFromData(order) + 1));
    }
    return update;
}

} // namespace

qint64 transactionAsInt(const Value& value) {
    return billAmountOf(value);
}

// Lines that BillLine::fromOrderLine turns down are left out, so the result may be empty even when
// the input is not; settleBill and updateTransaction check for that.
QList<Map> normalizeTransactionItems(const QList<Map>& lines) {
    QList<Map> result;
    for (const Map& line : lines) {
        if (const std::optional<BillLine> billed = BillLine::fromOrderLine(line)) {
            result.append(billed->encode());
        }
    }
    return result;
}

TransactionsRepository::TransactionsRepository()
    : m_collections([](const QString& name) { return FirestorePaths::scoped(name); }) {}

// The given function decides where the collections live, for example under "restaurants/A/", so
// every document of one repository object has to be reached through collection().
TransactionsRepository::TransactionsRepository(Collections collections)
    : m_collections(std::move(collections)) {}

docstore::CollectionReference TransactionsRepository::collection(const char* name) const {
    return m_collections(QString::fromLatin1(name));
}

// The sequence is padded to four digits, so 7 on 9 March 2026 gives "BILL-20260309-0007"; 12345 is
// written in full. dayOfBill reads the date back from this form, so the two must change together.
QString TransactionsRepository::billNumber(const QDate& day, qint64 sequence) {
    return QStringLiteral("BILL-%1-%2")
        .arg(day.toString(QStringLiteral("yyyyMMdd")))
        .arg(sequence, 4, 10, QLatin1Char('0'));
}

namespace {

// The bill document as createTransaction writes it, with an empty number (set once it is known).
// The bill that createTransaction stores, with an empty number (set once it is known).
Bill billOf(const TransactionDraft& draft, const QList<Map>& lines) {
    Bill bill;
    bill.table = draft.table;
    for (const Map& line : lines) {
        bill.items.append(BillLine::decode(line));
    }
    bill.subtotal = draft.subtotal;
    bill.tax = draft.tax;
    bill.cgstPercentage = draft.cgstPercentage;
    bill.sgstPercentage = draft.sgstPercentage;
    bill.cgstAmount = draft.cgstAmount;
    bill.sgstAmount = draft.sgstAmount;
    bill.discount = draft.discount;
    bill.extra = draft.extra;
    bill.total = draft.total;
    bill.cashAmount = draft.cashAmount;
    bill.onlineAmount = draft.onlineAmount;
    bill.completedBy = draft.completedBy.value_or(QString()).trimmed();
    // A customer name that only repeats the table, such as "Table 3" on table "Table 3", is not
    // stored as a customer.
    if (const QString customer = draft.customerName.trimmed(); customer != draft.table.trimmed()) {
        bill.customerName = customer;
    }
    return bill;
}

// The bill document as createTransaction writes it, createdAt at server time.
Map billDataOf(const Bill& bill) {
    Map data = bill.encode();
    data.insert(BillFields::createdAt, FieldValue::serverTimestamp());
    return data;
}

// Turns the failures of a bill-storing operation into the caller's messages.
template <typename T> QCoro::Task<T> reportingSaveFailures(QCoro::Task<T> task) {
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (const StoreError& error) {
        throw AppError(storeMessage(error, "Failed to save transaction (%1)."));
    } catch (const AppError& error) {
        throw AppError(QStringLiteral("Failed to save transaction: ") + error.message());
    } catch (const std::exception& error) {
        throw AppError(QStringLiteral("Failed to save transaction: ") +
                       QString::fromUtf8(error.what()));
    }
}

} // namespace

QCoro::Task<CreatedTransaction>
TransactionsRepository::createTransaction(TransactionDraft draft) const {
    SettleRequest request;
    request.draft = std::move(draft);
    QCoro::Task<SettleOutcome> settled = settleBill(std::move(request));
    const SettleOutcome outcome = co_await std::move(settled);
    co_return outcome.bill;
}

// Ends an order without storing a new bill: it may note who completed the existing bill, then
// clears or deletes the order, or keeps the rounds that are still to be dealt with. Counter and
// totals stay untouched.
QCoro::Task<SettleOutcome> TransactionsRepository::serveWholeOrder(SettleRequest request) const {
    const QString orderId = request.orderId.trimmed();
    if (orderId.isEmpty()) {
        throw AppError(key(kOrderGoneMessage));
    }
    const DocumentReference order = collection(TablesRepository::kTables).doc(orderId);
    const QString completedBy = request.draft.completedBy.value_or(QString()).trimmed();
    const bool goneIsSettled = request.goneIsSettled;
    const bool deleteWhenEnded = request.deleteWhenEnded;
    const qint64 servedRevision = request.servedRevision;
    const int servedRoundCount = request.servedRoundCount;
    const docstore::CollectionReference bills = collection(kTransactions);

    std::function<QCoro::Task<SettleOutcome>(Transaction&)> body =
        [=](Transaction& transaction) -> QCoro::Task<SettleOutcome> {
        SettleOutcome outcome;
        const DocumentSnapshot open = co_await transaction.get(order);
        if (!open.exists()) {
            // With goneIsSettled, an order that no longer exists is an ordinary outcome, marked by
            // orderGone and with nothing written; otherwise it is an error.
            if (goneIsSettled) {
                outcome.orderGone = true;
                co_return outcome;
            }
            throw AppError(key(kOrderGoneMessage));
        }
        const Map data = open.data();
        const QString billId = textOf(data.value(key("lastTransactionId"))).trimmed();
        if (!billId.isEmpty() && !completedBy.isEmpty()) {
            std::optional<DocumentReference> bill;
            // An id that cannot be made into a reference must not stop the serving; the reason
            // goes into the outcome and the bill is left as it is.
            try {
                bill = bills.doc(billId);
            } catch (const std::exception& error) {
                outcome.completedByFailure = QString::fromUtf8(error.what());
            }
            if (bill) {
                // Read before the first write is queued, like the order above. If the bill has
                // been deleted meanwhile, the order is still served and outcome.bill stays unset.
                const DocumentSnapshot stored = co_await transaction.get(*bill);
                if (stored.exists()) {
                    outcome.bill = CreatedTransaction{textOf(stored.get(key("billId"))), billId};
                    transaction.update(*bill,
                                       Map{{BillFields::completedBy, completedBy},
                                           {BillFields::updatedAt, FieldValue::serverTimestamp()}});
                }
            }
        }
        const qint64 revision = TablesRepository::orderRevisionFromData(data);
        // Worked out from the rounds read in this transaction, so a round sent after the caller
        // last looked at the order is taken into account on each attempt.
        const QList<OrderRound> kept =
            TablesRepository::roundsLeftAfterBill(decodeOrderRounds(data.value(key("items"))),
                                                  revision, servedRevision, servedRoundCount);
        for (const OrderRound& round : kept) {
            outcome.kept.append(round.lines);
        }
        if (outcome.kept.isEmpty()) {
            if (deleteWhenEnded) {
                transaction.remove(order);
                outcome.orderDeleted = true;
                // The caller gets the order's last content, since the document is gone once the
                // commit succeeds.
                outcome.endedOrder = data;
            } else {
                transaction.update(order, TablesRepository::clearedOrderUpdate(revision + 1));
            }
            co_return outcome;
        }
        // Rounds are left, so the order is open again: not paid, and no longer linked to the
        // served bill. From then on reverseBilling finds no bill for it.
        const Map update{{key("items"), arrayOf(encodeOrderRounds(kept, docstore::Timestamp{}))},
                         {key("isPaid"), Value(false)},
                         {key("lastTransactionId"), FieldValue::deleteField()},
                         {key("updatedAt"), FieldValue::serverTimestamp()},
                         {key("orderRevision"), Value(revision + 1)}};
        transaction.update(order, update);
        co_return outcome;
    };
    try {
        SettleOutcome outcome = co_await runWithRetry<SettleOutcome>(order.store(), body);
        co_return outcome;
    } catch (const StoreError& error) {
        throw AppError(storeMessage(error, "Failed to serve the order (%1)."));
    }
}

// Has two separate paths: serving hands over to serveWholeOrder with its own error texts,
// everything else stores a new bill and settles the order's lines in one transaction.
QCoro::Task<SettleOutcome> TransactionsRepository::settleBill(SettleRequest given) const {
    if (given.serving) {
        QCoro::Task<SettleOutcome> served = serveWholeOrder(std::move(given));
        SettleOutcome outcome = co_await std::move(served);
        co_return outcome;
    }
    // The lambda is a coroutine and reaches this through its closure; run lives in the frame of
    // settleBill, which waits for the task, so the closure outlasts it. The request is a parameter
    // and so belongs to the lambda's own frame.
    const auto run = [this](SettleRequest request) -> QCoro::Task<SettleOutcome> {
        // Taken once, before the retries, so that counter, bill number and daily totals agree on
        // the day even if a retry runs past midnight.
        const QDate today = Clock::instance().now().date();
        const QString dateKey = today.toString(QStringLiteral("yyyyMMdd"));
        const QString billDocId = request.billDocumentId.trimmed();
        // The reference is made outside the body, so each attempt writes the same document. With
        // an id chosen by the caller, the whole request can be repeated without storing a second
        // bill.
        const DocumentReference bill = billDocId.isEmpty()
                                           ? collection(kTransactions).doc()
                                           : collection(kTransactions).doc(billDocId);
        const DocumentReference counter = collection(kBillCounters).doc(dateKey);
        const DocumentReference daily = collection(kDailyStats).doc(dayKeyOf(today));
        const DocumentReference summary = collection(kStats).doc(key(kSummary));
        std::optional<DocumentReference> order;
        if (!request.orderId.trimmed().isEmpty()) {
            order = collection(TablesRepository::kTables).doc(request.orderId.trimmed());
        }

        const QList<Map> lines = normalizeTransactionItems(request.draft.items);
        if (lines.isEmpty()) {
            throw AppError(QStringLiteral("Exception: ") + key(kNoItemsMessage));
        }
        const TransactionDraft& draft = request.draft;
        const Bill newBill = billOf(draft, lines);
        const Map billData = billDataOf(newBill);
        // Nothing before and the new bill after gives the full amounts to add. updateTransaction
        // passes both states, and removeBill passes the bill first and nothing after.
        const BillStats added = BillStats::delta(std::nullopt, newBill);
        const Map dailyData = added.dailyStatsIncrements();
        const Map summaryData = added.salesSummaryIncrements();
        const bool keep = request.mode == TableBillingMode::paidWithoutServing;
        const bool goneIsSettled = request.goneIsSettled;

        std::function<QCoro::Task<SettleOutcome>(Transaction&)> body =
            [=](Transaction& transaction) -> QCoro::Task<SettleOutcome> {
            // Checked before the order, because the first run may already have cleared or deleted
            // it: a repeat would then be refused or find the order gone, although its bill is
            // stored. The repeat gets the number given the first time and writes nothing.
            if (!billDocId.isEmpty()) {
                const DocumentSnapshot earlier = co_await transaction.get(bill);
                if (earlier.exists()) {
                    SettleOutcome done;
                    done.bill = CreatedTransaction{textOf(earlier.get(key("billId"))), bill.id()};
                    done.alreadyStored = true;
                    co_return done;
                }
            }
            std::optional<DocumentSnapshot> open;
            if (order) {
                open = co_await transaction.get(*order);
                if (!open->exists()) {
                    // Ends before the counter is read: no bill is stored and no number is used up.
                    if (goneIsSettled) {
                        SettleOutcome gone;
                        gone.orderGone = true;
                        co_return gone;
                    }
                    throw AppError(key(kOrderGoneMessage));
                }
            }
            // Reading the counter in the transaction that writes it makes simultaneous bills of
            // one day conflict. The loser runs again and reads the raised value, so neither a
            // duplicate nor a gap arises.
            const DocumentSnapshot current = co_await transaction.get(counter);
            // With 6 stored, this bill becomes number 7; the first bill of a day gets 1.
            const qint64 sequence = billAmountOf(current.get(BillCounterFields::seq)) + 1;
            const QString number = billNumber(today, sequence);

            SettleOutcome outcome;
            outcome.bill = CreatedTransaction{number, bill.id()};
            if (order) {
                const Map data = open->data();
                QHash<QString, QString> settled = settledLinesOf(data);
                // The draft was put together from an earlier view of the order, so its lines are
                // checked against the rounds just read and the record of lines already settled.
                const bill_settlement::Plan plan =
                    bill_settlement::plan(decodeOrderRounds(data.value(key("items"))), draft.items,
                                          request.withdrawn, settled, keep, number);
                // One refusal stops the whole bill. Nothing has been written yet, so the order
                // stays as it was and the number goes to the next bill.
                if (!plan.refusals.isEmpty()) {
                    throw AppError(bill_settlement::refusalMessage(plan.refusals));
                }
                outcome.kept = plan.gained;
                // Takes over the entries of earlier bills and adds this one's lines, so a line
                // that has left the order can still be traced to its bill.
                Map settledMap;
                for (auto it = settled.cbegin(); it != settled.cend(); ++it) {
                    settledMap.insert(it.key(), Value(it.value()));
                }
                for (const QString& id : plan.settledIds) {
                    settledMap.insert(id, Value(number));
                }
                const qint64 revision = TablesRepository::orderRevisionFromData(data) + 1;
                // The order ends only when no line remains and the lines are not to be kept. In
                // the mode paidWithoutServing it goes to the other branch, even with nothing
                // remaining.
                if (plan.remaining.isEmpty() && !keep) {
                    if (request.deleteWhenEnded) {
                        transaction.remove(*order);
                        outcome.orderDeleted = true;
                        outcome.endedOrder = data;
                    } else {
                        // The table waits for its next guests: it remembers only the lines of
                        // this last bill, so that a late second bill of them is named.
                        Map lastBill;
                        for (const QString& id : plan.settledIds) {
                            lastBill.insert(id, Value(number));
                        }
                        Map cleared{{key("items"), Value(docstore::Array{})},
                                    {key("isPaid"), Value(false)},
                                    {key("lastTransactionId"), Value(bill.id())},
                                    {key(bill_settlement::kSettledLines), Value(lastBill)},
                                    {key("updatedAt"), FieldValue::serverTimestamp()},
                                    {key("orderRevision"), Value(revision)}};
                        removeAddedByAndNotice(cleared);
                        transaction.update(*order, cleared);
                    }
                } else {
                    const Map update{{key("items"), linesValue(plan.remaining)},
                                     {key("isPaid"), Value(keep && plan.allBilled)},
                                     {key("lastTransactionId"), Value(bill.id())},
                                     {key(bill_settlement::kSettledLines), Value(settledMap)},
                                     {key("updatedAt"), FieldValue::serverTimestamp()},
                                     {key("orderRevision"), Value(revision)}};
                    transaction.update(*order, update);
                }
            }
            const Map counterData{{BillCounterFields::seq, sequence},
                                  {BillCounterFields::updatedAt, FieldValue::serverTimestamp()}};
            // billData is shared by all attempts, so the number, which may change with each
            // attempt, goes into a copy.
            Map data = billData;
            data.insert(BillFields::billId, number);
            // Counter and totals are merged: the first bill of a day creates their documents, and
            // later ones leave other fields in place. The bill itself is new and is written whole.
            transaction.set(counter, counterData, SetOptions::merge());
            transaction.set(bill, data);
            transaction.set(daily, dailyData, SetOptions::merge());
            transaction.set(summary, summaryData, SetOptions::merge());
            co_return outcome;
        };
        const std::shared_ptr<docstore::Store> store = bill.store();
        SettleOutcome outcome = co_await runWithRetry<SettleOutcome>(store, body);
        co_return outcome;
    };
    QCoro::Task<SettleOutcome> settled = run(std::move(given));
    QCoro::Task<SettleOutcome> reported = reportingSaveFailures(std::move(settled));
    SettleOutcome outcome = co_await std::move(reported);
    co_return outcome;
}

QCoro::Task<void> TransactionsRepository::updateTransaction(Map oldBill, QString documentId,
                                                            Map* changed) const {
    Q_UNUSED(oldBill);
    const Map edit = *changed;
    const QList<Map> lines = normalizeTransactionItems(mapsOf(edit.value(BillFields::items)));
    if (lines.isEmpty()) {
        throw AppError(key(kNoItemsMessage));
    }
    const qint64 subtotal = transactionAsInt(edit.value(BillFields::subtotal));
    const qint64 tax = transactionAsInt(edit.value(BillFields::tax));
    const qint64 discount = transactionAsInt(edit.value(BillFields::discount));
    const qint64 total = transactionAsInt(edit.value(BillFields::total));
    const qint64 cash = transactionAsInt(edit.value(BillFields::cashAmount));
    const qint64 online = transactionAsInt(edit.value(BillFields::onlineAmount));
    const DocumentReference bill = collection(kTransactions).doc(documentId);
    const auto dailyOf = [this](const QDate& day) {
        return collection(kDailyStats).doc(dayKeyOf(day));
    };
    const DocumentReference summary = collection(kStats).doc(key(kSummary));
    // Fields not named here, such as the bill number and createdAt, stay as stored, so an edited
    // bill still belongs to its original day.
    const Map billUpdate{
        {BillFields::items, arrayOf(lines)},
        {BillFields::subtotal, subtotal},
        {BillFields::tax, tax},
        {BillFields::cgstPercentage, edit.value(BillFields::cgstPercentage).toDouble()},
        {BillFields::sgstPercentage, edit.value(BillFields::sgstPercentage).toDouble()},
        {BillFields::cgstAmount, transactionAsInt(edit.value(BillFields::cgstAmount))},
        {BillFields::sgstAmount, transactionAsInt(edit.value(BillFields::sgstAmount))},
        {BillFields::discount, discount},
        {BillFields::total, total},
        {BillFields::cashAmount, cash},
        {BillFields::onlineAmount, online},
        {BillFields::updatedAt, FieldValue::serverTimestamp()}};

    std::function<QCoro::Task<bool>(Transaction&)> body =
        [=](Transaction& transaction) -> QCoro::Task<bool> {
        const DocumentSnapshot stored = co_await transaction.get(bill);
        if (!stored.exists()) {
            throw AppError(key(kNotFoundMessage));
        }
        // The old state comes from the store, not from oldBill, so an edit made on another device
        // in between is not counted twice. Changing a total from 500 to 450 lowers the revenue by
        // 50.
        const Bill was = Bill::decode(stored.id(), stored.data());
        Bill now = was;
        now.total = total;
        now.cashAmount = cash;
        now.onlineAmount = online;
        const BillStats moved = BillStats::delta(was, now);
        transaction.update(bill, billUpdate);
        // An edit that moves no totals leaves the shared documents alone and so cannot conflict
        // over them with other bills.
        if (!moved.isZero()) {
            // The totals of the bill's own day are corrected, not today's; yesterday's bill edited
            // this morning changes yesterday.
            const QDate day = dayOfBill(stored);
            transaction.set(dailyOf(day), moved.dailyStatsIncrements(), SetOptions::merge());
            transaction.set(summary, moved.salesSummaryIncrements(), SetOptions::merge());
        }
        co_return true;
    };
    try {
        co_await runWithRetry<bool>(bill.store(), body);
    } catch (const StoreError& error) {
        throw AppError(storeMessage(error, "Failed to save transaction (%1)."));
    }
    // Written back only after the commit, so a failed save leaves the caller's map as it was.
    changed->insert(BillFields::items, arrayOf(lines));
    changed->insert(BillFields::subtotal, subtotal);
    changed->insert(BillFields::tax, tax);
    changed->insert(BillFields::discount, discount);
    changed->insert(BillFields::total, total);
    changed->insert(BillFields::cashAmount, cash);
    changed->insert(BillFields::onlineAmount, online);
}

namespace {

// Deletes the stored bill in the transaction and takes it out of the aggregates of its day.
void removeBill(Transaction& transaction, const DocumentSnapshot& stored,
                const DocumentReference& daily, const DocumentReference& summary) {
    // Uses the amounts stored now, so earlier edits are taken out as well. The day's counter is
    // not lowered: after number 7 is deleted the next bill is still 8.
    const BillStats removed =
        BillStats::delta(Bill::decode(stored.id(), stored.data()), std::nullopt);
    transaction.remove(stored.reference());
    transaction.set(daily, removed.dailyStatsIncrements(), SetOptions::merge());
    transaction.set(summary, removed.salesSummaryIncrements(), SetOptions::merge());
}

} // namespace

QCoro::Task<void>
TransactionsRepository::deleteTransaction(QString documentId,
                                          QList<docstore::DocumentReference> paidOrders) const {
    const DocumentReference bill = collection(kTransactions).doc(documentId);
    const DocumentReference summary = collection(kStats).doc(key(kSummary));
    const auto dailyOf = [this](const QDate& day) {
        return collection(kDailyStats).doc(dayKeyOf(day));
    };
    std::function<QCoro::Task<bool>(Transaction&)> body =
        [=](Transaction& transaction) -> QCoro::Task<bool> {
        const DocumentSnapshot stored = co_await transaction.get(bill);
        if (!stored.exists()) {
            throw AppError(key(kNotFoundMessage));
        }
        const QString number = textOf(stored.get(key("billId"))).trimmed();
        // Collected first and written after the loop, so that every order is read before the first
        // write is queued.
        QList<std::pair<DocumentReference, Map>> unlinks;
        for (const DocumentReference& ref : paidOrders) {
            const DocumentSnapshot order = co_await transaction.get(ref);
            // An order that has ended meanwhile needs no change and does not stop the deletion.
            if (!order.exists()) {
                continue;
            }
            if (const auto update = unpaidByBill(order.data(), documentId, number)) {
                unlinks.append({ref, *update});
            }
        }
        removeBill(transaction, stored, dailyOf(dayOfBill(stored)), summary);
        for (const auto& [ref, update] : unlinks) {
            transaction.update(ref, update);
        }
        co_return true;
    };
    try {
        co_await runWithRetry<bool>(bill.store(), body);
    } catch (const StoreError& error) {
        throw AppError(storeMessage(error, "Failed to delete transaction (%1)."));
    }
}

// Takes back the bill the order names last, in one transaction with the totals and the order's
// paid state. Earlier bills of the same order are not touched.
QCoro::Task<void> TransactionsRepository::reverseBilling(docstore::DocumentReference order) const {
    const DocumentReference summary = collection(kStats).doc(key(kSummary));
    const auto dailyOf = [this](const QDate& day) {
        return collection(kDailyStats).doc(dayKeyOf(day));
    };
    const auto billOf = [this](const QString& id) { return collection(kTransactions).doc(id); };
    std::function<QCoro::Task<bool>(Transaction&)> body =
        [=](Transaction& transaction) -> QCoro::Task<bool> {
        const DocumentSnapshot open = co_await transaction.get(order);
        if (!open.exists()) {
            throw AppError(key(kOrderNotFoundMessage));
        }
        const QString billId = textOf(open.get(key("lastTransactionId"))).trimmed();
        if (billId.isEmpty()) {
            throw AppError(key(kNoBillMessage));
        }
        const DocumentSnapshot stored = co_await transaction.get(billOf(billId));
        const QString number = textOf(stored.get(key("billId"))).trimmed();
        // unpaidByBill gives nothing when the order is unpaid and has no marked lines, for
        // instance a table cleared by its last bill. The link to the bill must still go, so the
        // plain update is used then.
        Map update = unpaidByBill(open.data(), billId, number)
                         .value_or(Map{{key("isPaid"), Value(false)},
                                       {key("lastTransactionId"), FieldValue::deleteField()},
                                       {key("updatedAt"), FieldValue::serverTimestamp()}});
        // Already deleted elsewhere: the aggregates were lowered then; only the paid mark goes.
        if (stored.exists()) {
            removeBill(transaction, stored, dailyOf(dayOfBill(stored)), summary);
        }
        transaction.update(order, update);
        co_return true;
    };
    try {
        co_await runWithRetry<bool>(order.store(), body);
    } catch (const StoreError& error) {
        throw AppError(storeMessage(error, "Failed to delete transaction (%1)."));
    }
}

QCoro::Task<void> TransactionsRepository::setCompletedBy(QString completedBy,
                                                         QString transactionId) const {
    const QString name = completedBy.trimmed();
    const QString id = transactionId.trimmed();
    // A blank name or id is no error: nothing is written, and a name already stored stays.
    if (name.isEmpty() || id.isEmpty()) {
        co_return;
    }
    const Map update{{BillFields::completedBy, name},
                     {BillFields::updatedAt, FieldValue::serverTimestamp()}};
    // An update, not a merge: a bill that does not exist (deleted, or an id from elsewhere) is
    // left alone instead of being created as a document holding only these two fields.
    try {
        // A single write that depends on no earlier read, so it needs neither a transaction nor a
        // retry.
        co_await collection(kTransactions).doc(id).update(update);
    } catch (const StoreError& error) {
        if (error.code() == StoreErrorCode::notFound) {
            co_return;
        }
        throw AppError(storeMessage(error, "Failed to update completed by (%1)."));
    }
}

} // namespace velmora
