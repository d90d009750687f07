#pragma once

#include "app/features/orders/services/open_order_writes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::docstore {
class Store;
}

namespace velmora {

// The rounds this device sent that the store has not acknowledged yet. A round is kept in a small
// file first (beside the device's settings), then appended through OpenOrderWrites::appendRound,
// and dropped only once the store acknowledged it. While the server cannot be reached it waits;
// the rounds kept by an earlier run go again when the device starts (resume), in the order they
// were sent, each under its own id, so a round the server had already applied is not applied
// twice. A round the server refuses stays, with the server's reason, until the user retries or
// discards it.
//
// Threading: GUI thread only.
class RoundOutbox : public QObject {
    Q_OBJECT

public:
    using StoreProvider = std::function<std::shared_ptr<docstore::Store>()>;

    // filePath empty: kept in memory only.
    RoundOutbox(std::function<QString()> filePath, StoreProvider store, QObject* parent = nullptr);
    ~RoundOutbox() override;

    // The device's own: its file follows the settings file ("<settings file>.rounds"), its
    // rounds go to the process database.
    static std::shared_ptr<RoundOutbox> device();

    struct Entry {
        OpenOrderWrites::SentRound round;
        QString userId;       // who sent it; only their session sends it
        bool refused = false; // the store refused it; error says why
        QString error;
        bool sending = false; // a write is on its way (not kept in the file)
    };

    // Keeps the round (in the file first) and sends it. False when the file could not be written
    // (the round is still sent, but would not survive a restart).
    bool add(OpenOrderWrites::SentRound round, const QString& userId);
    // Reads the kept rounds (again when the file moved) and sends the waiting ones of this user.
    void resume(const QString& userId);
    // A refused round sent again / given up.
    void retry(const QString& roundId);
    void discard(const QString& roundId);

    QList<Entry> entries() const;
    // The kept rounds of one order (by its document path), in send order.
    QList<Entry> forOrder(const QString& orderPath) const;
    std::optional<Entry> find(const QString& roundId) const;
    bool isEmpty() const { return m_entries.isEmpty(); }

    // A server that could not be reached is tried again after this long.
    static constexpr int kRetryMs = 5000;

signals:
    void changed();
    // The store refused a round (shown with the reason and a Retry).
    void refused(const QString& roundId);

private:
    void load();
    bool save();
    void sendWaiting();
    void send(const QString& roundId);
    [[nodiscard]] QCoro::Task<void> deliver(OpenOrderWrites::SentRound round);
    Entry* entry(const QString& roundId);

    std::function<QString()> m_filePath;
    StoreProvider m_store;
    QString m_loadedFrom;
    bool m_loaded = false;
    QString m_userId;
    QList<Entry> m_entries;
    QTimer m_retryTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora
