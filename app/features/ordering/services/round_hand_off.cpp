/*
 * Delivers order rounds to the dashboard in the background and keeps the failed ones in memory for
 * a retry. send gives a round an id and starts deliver; a failure puts the round in the shared
 * kept() list and shows a bar whose Retry action calls retry. A later success removes the round by
 * its id, so several rounds of one table stay separate.
 */
#include "app/features/ordering/services/round_hand_off.h"

#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/ui/message_bar.h"

#include <QCoro/QCoroTask>

namespace velmora {

namespace {

QList<RoundHandOff::Pending>& kept() {
    static QList<RoundHandOff::Pending> rounds;
    return rounds;
}

quint64 nextId() {
    static quint64 id = 0;
    return ++id;
}

void showRetryBar(const QString& tableName, const QString& error) {
    ui::MessageBarOptions options;
    options.title = QStringLiteral("Order not sent to kitchen");
    options.message =
        QStringLiteral("The round for \"%1\" was not saved: %2").arg(tableName, error);
    options.durationMs = RoundHandOff::kMessageDurationMs;
    options.floating = true;
    options.actionLabel = QStringLiteral("Retry");
    options.onAction = [tableName] { RoundHandOff::retry(tableName); };
    ui::MessageBar::show(options);
}

// Matches nothing on a round's first attempt, because a round joins the list only after failing.
void setSending(quint64 id, bool sending) {
    for (RoundHandOff::Pending& p : kept()) {
        if (p.id == id) {
            p.sending = sending;
        }
    }
}

[[nodiscard]] QCoro::Task<void> deliver(RoundHandOff::Pending entry) {
    setSending(entry.id, true);
    try {
        // A copy is moved out, since entry.round is still needed for the error message and further
        // retries.
        OrderConfirmation round = entry.round;
        co_await entry.onConfirm(std::move(round));
        kept().removeIf([id = entry.id](const RoundHandOff::Pending& p) { return p.id == id; });
    } catch (...) {
        const QString error = currentErrorMessage();
        debugLog(QStringLiteral("RoundHandOff"),
                 QStringLiteral("Round of %1 not stored: %2").arg(entry.round.tableName, error));
        bool found = false;
        for (RoundHandOff::Pending& p : kept()) {
            if (p.id == entry.id) {
                p.error = error;
                p.sending = false;
                found = true;
            }
        }
        // First failure: the round is added. A failed retry has updated its existing entry above,
        // so it isn't listed twice.
        if (!found) {
            entry.error = error;
            entry.sending = false;
            kept().append(entry);
        }
        showRetryBar(entry.round.tableName, error);
    }
}

// The lambda captures nothing; the entry lives in the coroutine frame, which runs on after the
// returned task is dropped.
void start(RoundHandOff::Pending entry) {
    [](RoundHandOff::Pending e) -> QCoro::Task<void> {
        co_await deliver(std::move(e));
    }(std::move(entry));
}

} // namespace

void RoundHandOff::send(OnConfirm onConfirm, OrderConfirmation round) {
    if (!onConfirm) {
        return;
    }
    Pending entry;
    entry.id = nextId();
    entry.onConfirm = std::move(onConfirm);
    entry.round = std::move(round);
    start(std::move(entry));
}

void RoundHandOff::retry(const QString& tableName) {
    // Iterates over the copy from pending, because deliver may change kept() meanwhile. Rounds
    // already sending are skipped: with round 1 failed and round 2 under way, only round 1 starts.
    for (const Pending& p : pending(tableName)) {
        if (!p.sending) {
            start(p);
        }
    }
}

QList<RoundHandOff::Pending> RoundHandOff::pending(const QString& tableName) {
    QList<Pending> result;
    for (const Pending& p : kept()) {
        if (tableName.isEmpty() || p.round.tableName == tableName) {
            result.append(p);
        }
    }
    return result;
}

void RoundHandOff::remindPending(const QString& tableName) {
    const QList<Pending> rounds = pending(tableName);
    if (!rounds.isEmpty()) {
        showRetryBar(tableName, rounds.last().error);
    }
}

void RoundHandOff::clearForTesting() {
    kept().clear();
}

} // namespace velmora
