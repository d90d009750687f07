#include "server/document_host.h"

#include "platform/common/clock.h"
#include "platform/docstore/engine/view_differ.h"
#include "platform/docstore/engine/write_applier.h"
#include "platform/remote/wire_codec.h"

#include <algorithm>

namespace velmora::server {

using docstore::ListenTarget;
using docstore::ResourcePath;
using docstore::StoredDocument;
using docstore::StoreError;
using docstore::StoreErrorCode;
using docstore::Write;

struct DocumentHost::Listener {
    quint64 key = 0;
    ListenTarget target;
    PathFilter filter;
    QList<StoredDocument> documents; // in the query's order
    std::optional<docstore::engine::DocumentOrder> order;
    QString indexKey;
};

DocumentHost::DocumentHost(std::unique_ptr<ServerStorage> storage)
    : m_storage(std::move(storage)) {
    m_head = m_storage->lastSequence();
    m_recentBase = m_head;
}

DocumentHost::~DocumentHost() = default;

std::optional<StoredDocument> DocumentHost::getDocument(const ResourcePath& path) {
    if (!path.isDocument()) {
        throw StoreError(StoreErrorCode::invalidArgument,
                         QStringLiteral("Invalid document path \"%1\".").arg(path.toString()));
    }
    return m_storage->getDocument(path);
}

QList<StoredDocument> DocumentHost::runQuery(const docstore::QuerySpec& query,
                                             const PathFilter& filter) {
    docstore::engine::validateQuery(query);
    QList<StoredDocument> candidates = m_storage->candidates(query);
    if (filter) {
        candidates.removeIf([&](const StoredDocument& d) { return !filter(d.path); });
    }
    return docstore::engine::applyQuery(query, std::move(candidates));
}

WritePreview DocumentHost::preview(const QList<Write>& writes) {
    for (const Write& w : writes) {
        docstore::engine::validateWrite(w);
    }
    WritePreview out;
    const docstore::Timestamp now = docstore::Timestamp::fromDateTime(Clock::instance().now());
    QHash<QString, std::optional<StoredDocument>> working;
    QHash<QString, qsizetype> position;
    for (const Write& w : writes) {
        const QString key = w.path.toString();
        if (!working.contains(key)) {
            working.insert(key, m_storage->getDocument(w.path));
        }
        std::optional<StoredDocument>& current = working[key];
        if (!position.contains(key)) {
            position.insert(key, out.effects.size());
            out.effects.append(
                WriteEffect{w.path, current ? std::optional(current->fields) : std::nullopt, {}});
            out.effects.last().after = out.effects.last().before;
        }
        WriteEffect& effect = out.effects[position.value(key)];
        if (out.failure) {
            continue;
        }
        try {
            docstore::engine::checkExpectedVersion(w, current);
            if (w.kind == Write::Kind::verify) {
                continue;
            }
            current = docstore::engine::applyWriteToDocument(
                current, w, current ? current->version : 0, now);
            effect.after = current ? std::optional(current->fields) : std::nullopt;
        } catch (const StoreError& error) {
            out.failure = error;
        }
    }
    return out;
}

HostCommit DocumentHost::commit(const QList<Write>& writes) {
    HostCommit out;
    out.result = m_storage->commit(writes);
    if (out.result.sequence == 0) {
        return out;
    }
    QList<ResourcePath> paths;
    for (const Write& w : writes) {
        if (w.kind == Write::Kind::verify || out.documents.contains(w.path.toString())) {
            continue;
        }
        out.documents.insert(w.path.toString(), m_storage->getDocument(w.path));
        paths.append(w.path);
    }
    if (out.result.sequence != m_head + 1) {
        // Someone else committed to the storage meanwhile: the recent history has a hole.
        m_recent.clear();
        m_recentBase = out.result.sequence;
    } else {
        m_recent.push_back(RecentCommit{out.result.sequence, paths});
        while (m_recent.size() > kRecentCommits) {
            m_recentBase = m_recent.front().sequence;
            m_recent.pop_front();
        }
    }
    m_head = out.result.sequence;

    QSet<quint64> affected;
    for (const ResourcePath& p : paths) {
        if (auto it = m_byCollection.constFind(p.parent().toString());
            it != m_byCollection.cend()) {
            affected.unite(*it);
        }
        if (auto it = m_byGroup.constFind(p.parent().lastSegment()); it != m_byGroup.cend()) {
            affected.unite(*it);
        }
        if (auto it = m_byDocument.constFind(p.toString()); it != m_byDocument.cend()) {
            affected.unite(*it);
        }
    }
    QList<quint64> keys(affected.cbegin(), affected.cend());
    std::sort(keys.begin(), keys.end());
    for (quint64 key : keys) {
        auto it = m_listeners.find(key);
        if (it == m_listeners.end()) {
            continue;
        }
        if (auto delivery = update(*it->second, &out.documents)) {
            out.deliveries.append(std::move(*delivery));
        }
    }
    return out;
}

QList<StoredDocument> DocumentHost::evaluate(const Listener& listener) {
    if (listener.target.kind == ListenTarget::Kind::document) {
        if (listener.filter && !listener.filter(listener.target.documentPath)) {
            return {};
        }
        if (auto d = m_storage->getDocument(listener.target.documentPath)) {
            return {*d};
        }
        return {};
    }
    return runQuery(listener.target.query, listener.filter);
}

bool DocumentHost::touchedSince(const ListenTarget& target, qint64 sequence) const {
    if (sequence < m_recentBase) {
        return true; // too old to tell
    }
    for (const RecentCommit& c : m_recent) {
        if (c.sequence <= sequence) {
            continue;
        }
        for (const ResourcePath& p : c.paths) {
            if (target.kind == ListenTarget::Kind::document
                    ? p == target.documentPath
                    : docstore::engine::inScope(target.query, p)) {
                return true;
            }
        }
    }
    return false;
}

DocumentHost::Opened DocumentHost::listen(quint64 key, ListenTarget target, PathFilter filter,
                                          std::optional<qint64> resumeFrom) {
    if (target.kind == ListenTarget::Kind::query) {
        docstore::engine::validateQuery(target.query);
    } else if (!target.documentPath.isDocument()) {
        throw StoreError(
            StoreErrorCode::invalidArgument,
            QStringLiteral("Invalid document path \"%1\".").arg(target.documentPath.toString()));
    }
    unlisten(key);
    auto l = std::make_unique<Listener>();
    l->key = key;
    l->filter = std::move(filter);
    if (target.kind == ListenTarget::Kind::query) {
        l->order.emplace(target.query);
    }
    l->target = std::move(target);
    l->documents = evaluate(*l);

    Opened opened;
    opened.sequence = m_head;
    if (!resumeFrom) {
        opened.mode = remote::wire::mode::kInitial;
    } else if (*resumeFrom > m_head) {
        opened.mode = remote::wire::mode::kReset;
    } else if (!touchedSince(l->target, *resumeFrom)) {
        opened.mode = remote::wire::mode::kUnchanged;
    } else {
        opened.mode = remote::wire::mode::kFull;
    }
    if (opened.mode != remote::wire::mode::kUnchanged) {
        opened.documents = l->documents;
    }
    index(*l, true);
    m_listeners.emplace(key, std::move(l));
    return opened;
}

void DocumentHost::unlisten(quint64 key) {
    auto it = m_listeners.find(key);
    if (it == m_listeners.end()) {
        return;
    }
    index(*it->second, false);
    m_listeners.erase(it);
}

const ListenTarget* DocumentHost::target(quint64 key) const {
    auto it = m_listeners.find(key);
    return it == m_listeners.end() ? nullptr : &it->second->target;
}

std::optional<ListenerDelivery> DocumentHost::refresh(quint64 key) {
    auto it = m_listeners.find(key);
    if (it == m_listeners.end()) {
        return std::nullopt;
    }
    return update(*it->second, nullptr);
}

void DocumentHost::index(Listener& l, bool add) {
    QHash<QString, QSet<quint64>>* index = nullptr;
    if (l.target.kind == ListenTarget::Kind::document) {
        l.indexKey = l.target.documentPath.toString();
        index = &m_byDocument;
    } else if (l.target.query.allDescendants) {
        l.indexKey = l.target.query.collectionId;
        index = &m_byGroup;
    } else {
        l.indexKey = l.target.query.collectionPath().toString();
        index = &m_byCollection;
    }
    if (add) {
        (*index)[l.indexKey].insert(l.key);
        return;
    }
    auto it = index->find(l.indexKey);
    if (it != index->end()) {
        it->remove(l.key);
        if (it->isEmpty()) {
            index->erase(it);
        }
    }
}

std::optional<ListenerDelivery>
DocumentHost::update(Listener& l, const QHash<QString, std::optional<StoredDocument>>* changed) {
    ListenerDelivery delivery;
    delivery.key = l.key;
    auto knownState = [&](const ResourcePath& path, ListenerChange& change) {
        if (!changed) {
            return;
        }
        auto it = changed->constFind(path.toString());
        if (it != changed->cend()) {
            change.document = it.value();
            change.deleted = !it.value().has_value();
        }
    };

    if (l.target.kind == ListenTarget::Kind::document) {
        std::optional<StoredDocument> now;
        if (changed) {
            auto it = changed->constFind(l.target.documentPath.toString());
            if (it == changed->cend()) {
                return std::nullopt;
            }
            now = it.value();
            if (now && l.filter && !l.filter(now->path)) {
                now.reset();
            }
        } else {
            const QList<StoredDocument> docs = evaluate(l);
            if (!docs.isEmpty()) {
                now = docs.first();
            }
        }
        const bool existed = !l.documents.isEmpty();
        if (existed == now.has_value() && (!existed || l.documents.first().fields == now->fields)) {
            if (now) {
                l.documents = {*now};
            }
            return std::nullopt;
        }
        l.documents.clear();
        ListenerChange change;
        change.path = l.target.documentPath;
        change.inView = now.has_value();
        change.document = now;
        change.deleted = !now.has_value();
        if (now) {
            l.documents.append(*now);
        }
        delivery.changes.append(change);
        return delivery;
    }

    const docstore::QuerySpec& query = l.target.query;
    QList<StoredDocument> next;
    bool requery = changed == nullptr;
    if (!requery && query.limit && l.documents.size() >= *query.limit) {
        // A full limited view stays exact incrementally only while its members stay.
        for (const StoredDocument& d : l.documents) {
            if (changed->contains(d.path.toString())) {
                requery = true;
                break;
            }
        }
    }
    if (requery) {
        next = evaluate(l);
    } else {
        next = l.documents;
        bool touched = false;
        for (auto it = changed->cbegin(); it != changed->cend(); ++it) {
            const ResourcePath path = ResourcePath::parse(it.key());
            if (!docstore::engine::inScope(query, path)) {
                continue;
            }
            touched = true;
            next.removeIf([&](const StoredDocument& d) { return d.path == path; });
            const std::optional<StoredDocument>& doc = it.value();
            if (doc && docstore::engine::matches(query, *doc) && (!l.filter || l.filter(path)) &&
                (!query.startAfter || l.order->isAfterCursor(*doc, *query.startAfter))) {
                next.insert(std::lower_bound(next.begin(), next.end(), *doc, *l.order) -
                                next.begin(),
                            *doc);
            }
        }
        if (!touched) {
            return std::nullopt;
        }
        if (query.limit && next.size() > *query.limit) {
            next.resize(static_cast<qsizetype>(*query.limit));
        }
    }
    const QList<docstore::ViewChange> diff =
        docstore::engine::computeChanges(l.documents, next, *l.order);
    l.documents = std::move(next);
    if (diff.isEmpty()) {
        return std::nullopt;
    }
    for (const docstore::ViewChange& c : diff) {
        ListenerChange change;
        change.path = c.document.path;
        if (c.type == docstore::DocumentChangeType::removed) {
            change.inView = false;
            knownState(change.path, change);
        } else {
            change.inView = true;
            change.document = c.document;
        }
        delivery.changes.append(std::move(change));
    }
    return delivery;
}

} // namespace velmora::server
