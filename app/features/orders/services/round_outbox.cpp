/*
 * Holds sent rounds as entries in memory and mirrors them to one file that is rewritten whole on
 * each save. Adding, resuming, retrying and the timer all lead to send, which marks the entry as
 * on its way and starts deliver. Deliver appends the round to the store and then drops the entry,
 * leaves it waiting for the timer, or marks it refused. The list can change while a delivery is
 * suspended, so entries are looked up again by round id afterwards.
 */
#include "app/features/orders/services/round_outbox.h"

#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/engine/value_codec.h"
#include "platform/docstore/store_error.h"
#include "platform/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora {

using docstore::Array;
using docstore::Map;
using docstore::Value;

namespace {

const QString kTag = QStringLiteral("RoundOutbox");

Map encodeEntry(const RoundOutbox::Entry& e) {
    Array lines;
    for (const OrderLine& line : e.round.lines) {
        lines.append(line.toValue());
    }
    Map m{{QStringLiteral("id"), Value(e.round.id)},
          {QStringLiteral("orderPath"), Value(e.round.orderPath)},
          {QStringLiteral("orderName"), Value(e.round.orderName)},
          {QStringLiteral("groupIndex"), Value(e.round.groupIndex)},
          {QStringLiteral("lines"), Value(lines)},
          {QStringLiteral("remarks"), Value(e.round.remarks)},
          {QStringLiteral("userId"), Value(e.userId)},
          {QStringLiteral("refused"), Value(e.refused)},
          {QStringLiteral("error"), Value(e.error)}};
    // The author keys are written only when there is an author; decodeEntry takes the presence of
    // authorId as the sign for one.
    if (e.round.author) {
        m.insert(QStringLiteral("authorId"), Value(e.round.author->id));
        m.insert(QStringLiteral("authorName"), Value(e.round.author->name));
    }
    return m;
}

std::optional<RoundOutbox::Entry> decodeEntry(const Map& m) {
    RoundOutbox::Entry e;
    e.round.id = m.value(QStringLiteral("id")).toString();
    e.round.orderPath = m.value(QStringLiteral("orderPath")).toString();
    // Without an id the entry could not be found again, and without a path it could not be
    // appended. Such an entry is skipped alone and the others are still read.
    if (e.round.id.isEmpty() || e.round.orderPath.isEmpty()) {
        return std::nullopt;
    }
    e.round.orderName = m.value(QStringLiteral("orderName")).toString();
    e.round.groupIndex = static_cast<int>(m.value(QStringLiteral("groupIndex")).toInt());
    // Lines are kept without their position, which is counted again from the array order: the
    // third line gets position 2 in the round's group.
    int position = 0;
    for (const Value& line : m.value(QStringLiteral("lines")).toArray()) {
        e.round.lines.append(OrderLine(line.toMap(), e.round.groupIndex, position++));
    }
    e.round.remarks = m.value(QStringLiteral("remarks")).toString();
    if (m.contains(QStringLiteral("authorId"))) {
        e.round.author = OpenOrderWrites::Author{m.value(QStringLiteral("authorId")).toString(),
                                                 m.value(QStringLiteral("authorName")).toString()};
    }
    e.userId = m.value(QStringLiteral("userId")).toString();
    e.refused = m.value(QStringLiteral("refused")).toBool();
    e.error = m.value(QStringLiteral("error")).toString();
    return e;
}

// The store could not take the write now (no server, the store closed): it waits.
bool isTransient(const docstore::StoreError& error) {
    using C = docstore::StoreErrorCode;
    // Any other code makes deliver mark the round as refused, which then waits for the user and
    // not for the timer.
    return error.code() == C::unavailable || error.code() == C::cancelled ||
           error.code() == C::failedPrecondition;
}

} // namespace

RoundOutbox::RoundOutbox(std::function<QString()> filePath, StoreProvider store, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_store(std::move(store)) {
    // Single shot, because deliver starts it again after a transient failure; with nothing waiting
    // it stays idle.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { sendWaiting(); });
}

// Running deliveries share this flag. They read it once their write ends and leave without
// touching the destroyed object.
RoundOutbox::~RoundOutbox() {
    *m_alive = false;
}

std::shared_ptr<RoundOutbox> RoundOutbox::device() {
    // Path and store are passed as functions, so the path is asked for again on each load and the
    // store on each delivery.
    static const std::shared_ptr<RoundOutbox> outbox = std::make_shared<RoundOutbox>(
        [] { return settings::SettingsStore::instance().filePath() + QStringLiteral(".rounds"); },
        [] { return docstore::Firestore::instance().store(); });
    return outbox;
}

void RoundOutbox::load() {
    const QString path = m_filePath ? m_filePath() : QString();
    // Once read, the list in memory is the current state and the file only its copy. A changed
    // path replaces the list with what the new file holds.
    if (m_loaded && path == m_loadedFrom) {
        return;
    }
    m_loaded = true;
    m_loadedFrom = path;
    m_entries.clear();
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        debugLog(kTag, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return;
    }
    try {
        const Map kept = docstore::engine::decodeMap(file.readAll());
        for (const Value& value : kept.value(QStringLiteral("rounds")).toArray()) {
            if (auto e = decodeEntry(value.toMap())) {
                m_entries.append(std::move(*e));
            }
        }
    } catch (const std::exception& error) {
        debugLog(kTag, QStringLiteral("The kept rounds in %1 cannot be read: %2")
                           .arg(path, errorMessage(error)));
    }
}

bool RoundOutbox::save() {
    // Entries go back to the file they were loaded from, even if the path function has begun to
    // answer differently. An empty path means memory only and counts as success.
    const QString path = m_loadedFrom;
    if (path.isEmpty()) {
        return true;
    }
    if (m_entries.isEmpty()) {
        // An empty list is kept as no file at all, so a file that does not exist is already the
        // wanted result.
        return !QFile::exists(path) || QFile::remove(path);
    }
    Array rounds;
    for (const Entry& e : m_entries) {
        rounds.append(Value(encodeEntry(e)));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one on commit, so an interrupted
    // save leaves the previous rounds readable. Failed writes also show up in commit, which is why
    // write itself is not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        debugLog(kTag, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(docstore::engine::encodeMap(Map{{QStringLiteral("rounds"), Value(rounds)}}));
    if (!file.commit()) {
        debugLog(kTag, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool RoundOutbox::add(OpenOrderWrites::SentRound round, const QString& userId) {
    load();
    m_userId = userId;
    // Copied first, since the round is moved into the entry before send needs its id.
    const QString id = round.id;
    Entry e;
    e.round = std::move(round);
    e.userId = userId;
    m_entries.append(std::move(e));
    const bool kept = save();
    emit changed();
    send(id);
    return kept;
}

void RoundOutbox::resume(const QString& userId) {
    load();
    m_userId = userId;
    emit changed();
    sendWaiting();
}

void RoundOutbox::sendWaiting() {
    // The ids are gathered first because send can run a delivery to its end at once and remove its
    // entry, which would break a loop over m_entries. Refused rounds, rounds on their way and
    // those of other users are passed over.
    QStringList ids;
    for (const Entry& e : m_entries) {
        if (!e.refused && !e.sending && e.userId == m_userId) {
            ids.append(e.round.id);
        }
    }
    for (const QString& id : ids) {
        send(id);
    }
}

void RoundOutbox::retry(const QString& roundId) {
    Entry* e = entry(roundId);
    // A round that is merely waiting may be retried too, which sends it ahead of the timer. One
    // already on its way is left alone, or it would be written twice at the same time.
    if (!e || e->sending) {
        return;
    }
    e->refused = false;
    e->error.clear();
    save();
    emit changed();
    // Passes the id and not e, since a slot connected to changed may have altered the list.
    send(roundId);
}

void RoundOutbox::discard(const QString& roundId) {
    // A round on its way cannot be discarded, because its write may still reach the order.
    const qsizetype removed =
        m_entries.removeIf([&](const Entry& e) { return e.round.id == roundId && !e.sending; });
    if (removed > 0) {
        save();
        emit changed();
    }
}

// The pointer goes into m_entries and holds only until the list is next changed.
RoundOutbox::Entry* RoundOutbox::entry(const QString& roundId) {
    for (Entry& e : m_entries) {
        if (e.round.id == roundId) {
            return &e;
        }
    }
    return nullptr;
}

QList<RoundOutbox::Entry> RoundOutbox::entries() const {
    return m_entries;
}

QList<RoundOutbox::Entry> RoundOutbox::forOrder(const QString& orderPath) const {
    QList<Entry> result;
    for (const Entry& e : m_entries) {
        if (e.round.orderPath == orderPath) {
            result.append(e);
        }
    }
    return result;
}

std::optional<RoundOutbox::Entry> RoundOutbox::find(const QString& roundId) const {
    for (const Entry& e : m_entries) {
        if (e.round.id == roundId) {
            return e;
        }
    }
    return std::nullopt;
}

void RoundOutbox::send(const QString& roundId) {
    Entry* e = entry(roundId);
    if (!e || e->sending || e->refused) {
        return;
    }
    // Set before the delivery starts, so a second send of the same round returns early.
    e->sending = true;
    // The task is not awaited; the coroutine runs on by itself. The lambda takes its values as
    // parameters because those are copied into the coroutine frame, whereas captures would vanish
    // with the temporary lambda at the first suspension.
    [](RoundOutbox* self, OpenOrderWrites::SentRound round) -> QCoro::Task<void> {
        co_await self->deliver(std::move(round));
    }(this, e->round);
}

QCoro::Task<void> RoundOutbox::deliver(OpenOrderWrites::SentRound round) {
    // The outbox may be destroyed during the write. Until this flag has been checked, the code
    // after the await uses local variables only, which is why the handlers just record the
    // failure.
    const std::shared_ptr<bool> alive = m_alive;
    const QString id = round.id;
    std::optional<docstore::StoreError> failure;
    QString otherFailure;
    try {
        std::shared_ptr<docstore::Store> store = m_store();
        co_await OpenOrderWrites::appendRoundTo(std::move(store), std::move(round));
    } catch (const docstore::StoreError& error) {
        failure = error;
    } catch (...) {
        otherFailure = currentErrorMessage();
    }
    if (!*alive) {
        co_return;
    }
    Entry* e = entry(id);
    // The list may have been loaded from another file in the meantime.
    if (!e) {
        co_return;
    }
    e->sending = false;
    if (!failure && otherFailure.isEmpty()) {
        m_entries.removeIf([&](const Entry& kept) { return kept.round.id == id; });
        save();
        emit changed();
        co_return;
    }
    if (failure && isTransient(*failure)) {
        debugLog(kTag,
                 QStringLiteral("Round %1 waits for the server: %2").arg(id, failure->message()));
        // A running timer is not restarted. Failures at 0 and 3000 ms share the attempt at 5000,
        // and steady failures cannot keep pushing it back. Nothing is saved, as the file already
        // holds the round as waiting.
        if (!m_retryTimer.isActive()) {
            m_retryTimer.start();
        }
        co_return;
    }
    e->refused = true;
    e->error = failure ? failure->message() : otherFailure;
    debugLog(kTag,
             QStringLiteral("Round %1 of %2 refused: %3").arg(id, e->round.orderName, e->error));
    // The refusal and its reason go to the file, so after a restart resume does not send the round
    // by itself.
    save();
    emit changed();
    emit refused(id);
}

} // namespace velmora
