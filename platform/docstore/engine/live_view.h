#pragma once

#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/store.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::docstore::engine {

// A document as a commit (or a client's pending writes) left it; nullopt: deleted.
struct DocumentState {
    ResourcePath path;
    std::optional<StoredDocument> document;
};

// Whether a document (its path and fields) may be part of a view (empty: every document may).
using DocumentFilter = std::function<bool(const StoredDocument&)>;

// What one listener sees: a document (none or one) or a query's result in the query's order,
// kept up to date from the documents each commit writes. Every host keeps its listeners'
// views with this class, so they agree on what a listener sees.
//
// The limit rule: a limited view that is full knows nothing of the documents after its last
// member. After writes it stays exact while it still holds `limit` documents and none of them
// sorts after the old last member; otherwise only a fresh read can tell what moves up.
class LiveView {
public:
    explicit LiveView(ListenTarget target);

    const ListenTarget& target() const { return m_target; }
    bool isDocument() const { return m_target.kind == ListenTarget::Kind::document; }
    // Whether a write to this document may change the view.
    bool covers(const ResourcePath& path) const;
    const QList<StoredDocument>& documents() const { return m_documents; }
    // The query's order (query views only).
    const DocumentOrder& order() const { return *m_order; }

    enum class Outcome {
        unchanged, // what the listener sees did not change (metadata may have)
        changed,
        needsRead, // the view was left as it was: read it afresh and replace() it
    };
    struct Update {
        Outcome outcome = Outcome::unchanged;
        QList<ViewChange> changes; // query views: from the previous result to the new one
    };

    // The view with these documents written (for a path written twice the last state
    // counts), leaving the view as it is; nullopt when only a fresh read can tell. Documents
    // the filter refuses count as absent.
    std::optional<QList<StoredDocument>> withWrites(const QList<DocumentState>& written,
                                                    const DocumentFilter& filter = {}) const;
    // Brings the view past the written documents.
    Update apply(const QList<DocumentState>& written, const DocumentFilter& filter = {});
    // The view read afresh: a query's result in its order, or the document (none or one).
    Update replace(QList<StoredDocument> documents);
    // Puts one document where a host that keeps the view reported it: in the view (at its
    // place in the order) or out of it. The host keeps the limit; nothing is compared.
    void place(const ResourcePath& path, const std::optional<StoredDocument>& document,
               bool inView);

private:
    Update compare(QList<StoredDocument> next);
    // apply() for a query view when one written document is in scope: its change is
    // worked out in place, without comparing whole results.
    Update applyOne(const DocumentState& written, const DocumentFilter& filter);

    ListenTarget m_target;
    std::optional<DocumentOrder> m_order;
    QList<StoredDocument> m_documents;
};

// Which listeners a write to a document may concern: by collection, by collection group
// and by document. Keys are the host's listener keys.
class ListenerIndex {
public:
    void add(quint64 key, const ListenTarget& target);
    void remove(quint64 key, const ListenTarget& target);
    // The listeners whose targets may cover any of these documents, ascending, each once.
    QList<quint64> affectedBy(const QList<ResourcePath>& paths) const;
    // Gives back the room of removed entries (the tables keep their size once grown).
    void squeeze();

private:
    QHash<QString, QSet<quint64>>& indexFor(const ListenTarget& target, QString& name);

    QHash<QString, QSet<quint64>> m_byCollection;
    QHash<QString, QSet<quint64>> m_byGroup;
    QHash<QString, QSet<quint64>> m_byDocument;
};

// Listener callbacks may remove listeners, their own among them: a listener removed while a
// callback runs is kept alive until the outermost callback has returned.
template <typename Listener> class CallbackGuard {
public:
    class Scope {
    public:
        explicit Scope(CallbackGuard& guard)
            : m_guard(guard) {
            ++m_guard.m_depth;
        }
        ~Scope() {
            if (--m_guard.m_depth == 0) {
                std::vector<std::unique_ptr<Listener>> retired = std::move(m_guard.m_retired);
                m_guard.m_retired.clear();
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CallbackGuard& m_guard;
    };

    // Held around every callback.
    [[nodiscard]] Scope enter() { return Scope(*this); }
    bool inCallback() const { return m_depth > 0; }
    // A removed listener: destroyed at once outside callbacks, else after the outermost one.
    void retire(std::unique_ptr<Listener> listener) {
        if (m_depth > 0) {
            m_retired.push_back(std::move(listener));
        }
    }

private:
    int m_depth = 0;
    std::vector<std::unique_ptr<Listener>> m_retired;
};

} // namespace velmora::docstore::engine
