#include "app/features/transactions/repositories/transactions_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/docstore/store_error.h"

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

// Several devices billing at the same moment conflict on the day's counter; each conflict runs
// the transaction again after a short random pause so that they do not collide in lockstep.
constexpr int kMaxAttempts = 60;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

QString storeMessage(const StoreError& error, const char* fallback) {
    if (!error.message().trimmed().isEmpty()) {
        return error.message();
    }
    return QString::fromLatin1(fallback).arg(docstore::storeErrorCodeName(error.code()));
}

QString dayKeyOf(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// The day whose totals hold a stored bill: the date in its number ("BILL-yyyyMMdd-…", the day
// the device billed it), else the local day of its createdAt, else today. A bill made just
// before midnight is counted on its own day even when the server's time is already past it.
QDate dayOfBill(const DocumentSnapshot& bill) {
    const QString number = bill.get(key("billId")).toString().trimmed();
    const QStringList parts = number.split(QLatin1Char('-'));
    if (parts.size() >= 3 && parts[0] == QLatin1String("BILL") && parts[1].size() == 8) {
        const QDate day = QDate::fromString(parts[1], QStringLiteral("yyyyMMdd"));
        if (day.isValid()) {
            return day;
        }
    }
    const Value createdAt = bill.get(key("createdAt"));
    if (createdAt.isTimestamp()) {
        return createdAt.toDateTime().toLocalTime().date();
    }
    return Clock::instance().now().date();
}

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
// short random pause, every other failure ends it.
template <typename T>
[[nodiscard]] QCoro::Task<T> runWithRetry(std::shared_ptr<docstore::Store> store,
                                          std::function<QCoro::Task<T>(Transaction&)> body) {
    for (int attempt = 1;; ++attempt) {
        bool conflict = false;
        std::optional<T> result;
        try {
            Transaction transaction(store);
            result.emplace(co_await body(transaction));
            co_await transaction.commit();
        } catch (const StoreError& error) {
            if (error.code() != StoreErrorCode::aborted || attempt >= kMaxAttempts) {
                throw;
            }
            conflict = true;
        }
        if (!conflict) {
            T value = std::move(*result);
            co_return value;
        }
        const auto pause =
            std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, 4 + attempt));
        co_await QCoro::sleepFor(pause);
    }
}

} // namespace

qint64 transactionAsInt(const Value& value) {
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d)) {
            return 0;
        }
        return static_cast<qint64>(std::round(d));
    }
    if (value.isNull()) {
        return 0;
    }
    const QString text = (value.isString() ? value.toString() : value.debugString()).trimmed();
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok);
    if (ok) {
        return parsed;
    }
    // Decimal text ("12.5") is read like a decimal number: rounded, halves away from zero.
    const double decimal = text.toDouble(&ok);
    if (!ok || !std::isfinite(decimal) || std::fabs(decimal) > 9.0e18) {
        return 0;
    }
    return static_cast<qint64>(std::round(decimal));
}

QList<Map> normalizeTransactionItems(const QList<Map>& lines) {
    QList<Map> result;
    for (const Map& line : lines) {
        const qint64 qty = transactionAsInt(line.value(key("qty")));
        if (qty <= 0) {
            continue;
        }
        const Value name = line.value(key("name"));
        const qint64 price = transactionAsInt(line.value(key("price")));
        Map item{{key("name"), name.isNull()
                                   ? QStringLiteral("-")
                                   : (name.isString() ? name.toString() : name.debugString())},
                 {key("qty"), qty},
                 {key("price"), price},
                 {key("total"), qty * price}};
        const Value remarks = line.value(key("remarks"));
        const QString remarkText =
            remarks.isNull() ? QString()
                             : (remarks.isString() ? remarks.toString() : remarks.debugString());
        if (!remarkText.isEmpty()) {
            item.insert(key("remarks"), remarkText);
        }
        result.append(item);
    }
    return result;
}

TransactionsRepository::TransactionsRepository()
    : m_collections([](const QString& name) { return FirestorePaths::scoped(name); }) {}

TransactionsRepository::TransactionsRepository(Collections collections)
    : m_collections(std::move(collections)) {}

docstore::CollectionReference TransactionsRepository::collection(const char* name) const {
    return m_collections(QString::fromLatin1(name));
}

QString TransactionsRepository::billNumber(const QDate& day, qint64 sequence) {
    return QStringLiteral("BILL-%1-%2")
        .arg(day.toString(QStringLiteral("yyyyMMdd")))
        .arg(sequence, 4, 10, QLatin1Char('0'));
}

QCoro::Task<CreatedTransaction>
TransactionsRepository::createTransaction(TransactionDraft draft) const {
    QCoro::Task<std::optional<CreatedTransaction>> task = storeBill(std::move(draft), {});
    const std::optional<CreatedTransaction> created = co_await std::move(task);
    CreatedTransaction result = *created;
    co_return result;
}

QCoro::Task<std::optional<CreatedTransaction>>
TransactionsRepository::createTransactionEndingOrder(TransactionDraft draft,
                                                     docstore::DocumentReference order) const {
    QCoro::Task<std::optional<CreatedTransaction>> task = storeBill(std::move(draft), order);
    std::optional<CreatedTransaction> created = co_await std::move(task);
    co_return created;
}

QCoro::Task<std::optional<CreatedTransaction>>
TransactionsRepository::storeBill(TransactionDraft draft,
                                  std::optional<docstore::DocumentReference> order) const {
    try {
        const QDate today = Clock::instance().now().date();
        const QString dateKey = today.toString(QStringLiteral("yyyyMMdd"));
        const DocumentReference bill = collection(kTransactions).doc();
        const DocumentReference counter = collection(kBillCounters).doc(dateKey);
        const DocumentReference daily = collection(kDailyStats).doc(dayKeyOf(today));
        const DocumentReference summary = collection(kStats).doc(key(kSummary));

        const QList<Map> lines = normalizeTransactionItems(draft.items);
        if (lines.isEmpty()) {
            throw AppError(QStringLiteral("Exception: ") + key(kNoItemsMessage));
        }
        const QString completedBy = draft.completedBy.value_or(QString()).trimmed();

        Map billData{{key("billId"), QString()},
                     {key("table"), draft.table},
                     {key("items"), arrayOf(lines)},
                     {key("subtotal"), draft.subtotal},
                     {key("tax"), draft.tax},
                     {key("cgstPercentage"), draft.cgstPercentage},
                     {key("sgstPercentage"), draft.sgstPercentage},
                     {key("cgstAmount"), draft.cgstAmount},
                     {key("sgstAmount"), draft.sgstAmount},
                     {key("discount"), draft.discount},
                     {key("extra"), draft.extra},
                     {key("total"), draft.total},
                     {key("cashAmount"), draft.cashAmount},
                     {key("onlineAmount"), draft.onlineAmount},
                     {key("createdAt"), FieldValue::serverTimestamp()}};
        if (!completedBy.isEmpty()) {
            billData.insert(key("completedBy"), completedBy);
        }
        const Map dailyData{{key("revenue"), FieldValue::increment(draft.total)},
                            {key("totalCash"), FieldValue::increment(draft.cashAmount)},
                            {key("totalOnline"), FieldValue::increment(draft.onlineAmount)},
                            {key("transactions"), FieldValue::increment(1)},
                            {key("lastUpdated"), FieldValue::serverTimestamp()}};
        const Map summaryData{{key("totalRevenue"), FieldValue::increment(draft.total)},
                              {key("totalTransactions"), FieldValue::increment(1)},
                              {key("lastUpdated"), FieldValue::serverTimestamp()}};

        std::function<QCoro::Task<QString>(Transaction&)> body =
            [=](Transaction& transaction) -> QCoro::Task<QString> {
            if (order) {
                const DocumentSnapshot open = co_await transaction.get(*order);
                if (!open.exists()) {
                    co_return QString();
                }
            }
            const DocumentSnapshot current = co_await transaction.get(counter);
            if (order) {
                transaction.remove(*order);
            }
            const qint64 sequence = transactionAsInt(current.get(key("seq"))) + 1;
            const QString number = billNumber(today, sequence);
            const Map counterData{{key("seq"), sequence},
                                  {key("updatedAt"), FieldValue::serverTimestamp()}};
            Map data = billData;
            data.insert(key("billId"), number);
            transaction.set(counter, counterData, SetOptions::merge());
            transaction.set(bill, data);
            transaction.set(daily, dailyData, SetOptions::merge());
            transaction.set(summary, summaryData, SetOptions::merge());
            co_return number;
        };
        const QString number = co_await runWithRetry<QString>(bill.store(), body);
        if (number.isEmpty()) {
            co_return std::nullopt;
        }
        co_return CreatedTransaction{number, bill.id()};
    } catch (const StoreError& error) {
        throw AppError(storeMessage(error, "Failed to save transaction (%1)."));
    } catch (const AppError& error) {
        throw AppError(QStringLiteral("Failed to save transaction: ") + error.message());
    } catch (const std::exception& error) {
        throw AppError(QStringLiteral("Failed to save transaction: ") +
                       QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> TransactionsRepository::updateTransaction(Map oldBill, QString documentId,
                                                            Map* changed) const {
    Q_UNUSED(oldBill);
    const Map edit = *changed;
    const QList<Map> lines = normalizeTransactionItems(mapsOf(edit.value(key("items"))));
    if (lines.isEmpty()) {
        throw AppError(key(kNoItemsMessage));
    }
    const qint64 subtotal = transactionAsInt(edit.value(key("subtotal")));
    const qint64 tax = transactionAsInt(edit.value(key("tax")));
    const qint64 discount = transactionAsInt(edit.value(key("discount")));
    const qint64 total = transactionAsInt(edit.value(key("total")));
    const qint64 cash = transactionAsInt(edit.value(key("cashAmount")));
    const qint64 online = transactionAsInt(edit.value(key("onlineAmount")));
    const DocumentReference bill = collection(kTransactions).doc(documentId);
    const auto dailyOf = [this](const QDate& day) {
        return collection(kDailyStats).doc(dayKeyOf(day));
    };
    const DocumentReference summary = collection(kStats).doc(key(kSummary));
    const Map billUpdate{{key("items"), arrayOf(lines)},
                         {key("subtotal"), subtotal},
                         {key("tax"), tax},
                         {key("cgstPercentage"), edit.value(key("cgstPercentage")).toDouble()},
                         {key("sgstPercentage"), edit.value(key("sgstPercentage")).toDouble()},
                         {key("cgstAmount"), transactionAsInt(edit.value(key("cgstAmount")))},
                         {key("sgstAmount"), transactionAsInt(edit.value(key("sgstAmount")))},
                         {key("discount"), discount},
                         {key("total"), total},
                         {key("cashAmount"), cash},
                         {key("onlineAmount"), online},
                         {key("updatedAt"), FieldValue::serverTimestamp()}};

    std::function<QCoro::Task<bool>(Transaction&)> body =
        [=](Transaction& transaction) -> QCoro::Task<bool> {
        const DocumentSnapshot stored = co_await transaction.get(bill);
        if (!stored.exists()) {
            throw AppError(key(kNotFoundMessage));
        }
        const qint64 oldTotal = transactionAsInt(stored.get(key("total")));
        const qint64 oldCash = transactionAsInt(stored.get(key("cashAmount")));
        const qint64 oldOnline = transactionAsInt(stored.get(key("onlineAmount")));
        transaction.update(bill, billUpdate);
        if (total != oldTotal || cash != oldCash || online != oldOnline) {
            const QDate day = dayOfBill(stored);
            const Map dailyData{{key("revenue"), FieldValue::increment(total - oldTotal)},
                                {key("totalCash"), FieldValue::increment(cash - oldCash)},
                                {key("totalOnline"), FieldValue::increment(online - oldOnline)},
                                {key("lastUpdated"), FieldValue::serverTimestamp()}};
            const Map summaryData{{key("totalRevenue"), FieldValue::increment(total - oldTotal)},
                                  {key("lastUpdated"), FieldValue::serverTimestamp()}};
            transaction.set(dailyOf(day), dailyData, SetOptions::merge());
            transaction.set(summary, summaryData, SetOptions::merge());
        }
        co_return true;
    };
    try {
        co_await runWithRetry<bool>(bill.store(), body);
    } catch (const StoreError& error) {
        throw AppError(storeMessage(error, "Failed to save transaction (%1)."));
    }
    changed->insert(key("items"), arrayOf(lines));
    changed->insert(key("subtotal"), subtotal);
    changed->insert(key("tax"), tax);
    changed->insert(key("discount"), discount);
    changed->insert(key("total"), total);
    changed->insert(key("cashAmount"), cash);
    changed->insert(key("onlineAmount"), online);
}

QCoro::Task<void> TransactionsRepository::deleteTransaction(QString documentId) const {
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
        const qint64 total = transactionAsInt(stored.get(key("total")));
        const qint64 cash = transactionAsInt(stored.get(key("cashAmount")));
        const qint64 online = transactionAsInt(stored.get(key("onlineAmount")));
        const QDate day = dayOfBill(stored);
        const Map dailyData{{key("revenue"), FieldValue::increment(-total)},
                            {key("totalCash"), FieldValue::increment(-cash)},
                            {key("totalOnline"), FieldValue::increment(-online)},
                            {key("transactions"), FieldValue::increment(-1)},
                            {key("lastUpdated"), FieldValue::serverTimestamp()}};
        const Map summaryData{{key("totalRevenue"), FieldValue::increment(-total)},
                              {key("totalTransactions"), FieldValue::increment(-1)},
                              {key("lastUpdated"), FieldValue::serverTimestamp()}};
        transaction.remove(bill);
        transaction.set(dailyOf(day), dailyData, SetOptions::merge());
        transaction.set(summary, summaryData, SetOptions::merge());
        co_return true;
    };
    try {
        co_await runWithRetry<bool>(bill.store(), body);
    } catch (const StoreError& error) {
        throw AppError(storeMessage(error, "Failed to delete transaction (%1)."));
    }
}

QCoro::Task<void> TransactionsRepository::setCompletedBy(QString completedBy,
                                                         QString transactionId) const {
    const QString name = completedBy.trimmed();
    const QString id = transactionId.trimmed();
    if (name.isEmpty() || id.isEmpty()) {
        co_return;
    }
    const Map update{{key("completedBy"), name}, {key("updatedAt"), FieldValue::serverTimestamp()}};
    // An update, not a merge: a bill that does not exist (deleted, or an id from elsewhere) is
    // left alone instead of being created as a document holding only these two fields.
    try {
        co_await collection(kTransactions).doc(id).update(update);
    } catch (const StoreError& error) {
        if (error.code() == StoreErrorCode::notFound) {
            co_return;
        }
        throw AppError(storeMessage(error, "Failed to update completed by (%1)."));
    }
}

} // namespace velmora
