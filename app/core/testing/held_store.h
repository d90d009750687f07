/*
 * Forwards document store calls to an inner store, but makes one-shot reads first pass a gate that
 * a test opens and closes. While the gate is closed, a read is parked before it reaches the inner
 * store and is counted; opening it lets parked reads go on. Commits and listeners pass straight
 * through, held or not.
 */
#pragma once

#include "platform/docstore/store.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>

namespace velmora::testing {

// A Store over another (a real LocalStore) whose one-shot reads can be held back, so a test
// can let something happen (a sign-out, a second load) while a read is on its way.
class HeldStore : public docstore::Store {
public:
    explicit HeldStore(std::shared_ptr<docstore::Store> inner)
        : m_inner(std::move(inner)) {}

    void holdReads(bool hold) { *m_hold = hold; }
    int waitingReads() const { return *m_waiting; }

    [[nodiscard]] QCoro::Task<std::optional<docstore::StoredDocument>>
    getDocument(docstore::ResourcePath path, docstore::Source source) override {
        // The inner read starts only after the release, so it sees what the test did in the
        // meantime. This object must still exist then, since m_inner is used after the wait.
        co_await waitWhileHeld(m_hold, m_waiting);
        co_return co_await m_inner->getDocument(std::move(path), source);
    }
    [[nodiscard]] QCoro::Task<QList<docstore::StoredDocument>>
    runQuery(docstore::QuerySpec query, docstore::Source source) override {
        co_await waitWhileHeld(m_hold, m_waiting);
        co_return co_await m_inner->runQuery(std::move(query), source);
    }
    [[nodiscard]] QCoro::Task<docstore::CommitResult>
    commit(QList<docstore::Write> writes) override {
        return m_inner->commit(std::move(writes));
    }
    docstore::ListenerId listen(docstore::ListenTarget target, docstore::ViewCallback onSnapshot,
                                docstore::ErrorCallback onError) override {
        return m_inner->listen(std::move(target), std::move(onSnapshot), std::move(onError));
    }
    void unlisten(docstore::ListenerId id) override { m_inner->unlisten(id); }

private:
    [[nodiscard]] static QCoro::Task<void> waitWhileHeld(std::shared_ptr<bool> hold,
                                                         std::shared_ptr<int> waiting) {
        // A read that finds the gate open neither suspends here nor counts as waiting.
        if (!*hold) {
            co_return;
        }
        ++*waiting;
        // The flag is polled every 2 ms, so waitingReads() drops a little after holdReads(false),
        // and a release shorter than one poll can go unnoticed.
        while (*hold) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        }
        --*waiting;
    }

    std::shared_ptr<docstore::Store> m_inner;
    std::shared_ptr<bool> m_hold = std::make_shared<bool>(false);
    std::shared_ptr<int> m_waiting = std::make_shared<int>(0);
};

} // namespace velmora::testing
