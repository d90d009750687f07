#pragma once

#include "platform/docstore/engine/document.h"
#include "platform/docstore/engine/write.h"

#include <QHash>

#include <functional>
#include <optional>

namespace velmora::docstore::engine {

// Maps and arrays nest at most this deep in a stored document (a top-level field is level 1;
// a map at the last level holds only scalars), and an update's field path counts its
// segments as levels. Checked on every write before
// anything is stored or sent, so whatever is stored can be read back and carried on the wire.
constexpr int kMaxNesting = 20;
// An update gives at most this many field paths.
constexpr qsizetype kMaxFieldPaths = 10000;
// Timestamps lie in the years 1 to 9999 (UTC) and keep microseconds.
constexpr qint64 kMinTimestampSeconds = -62135596800;
constexpr qint64 kMaxTimestampSeconds = 253402300799;

// Checks a write before anything is sent or stored; throws StoreError(invalidArgument)
// naming the problem: a path that is not a document, a document id or field name of the
// reserved form __...__, an empty field name, values or field paths nested deeper than
// kMaxNesting, more than kMaxFieldPaths field paths, a timestamp outside the years 1 to 9999,
// an array directly inside an array (also one given to arrayUnion / arrayRemove), a transform
// inside an array, deleteField outside update / merge-set (or nested inside an
// update's value), overlapping update paths ("a" and "a.b").
void validateWrite(const Write& write);

// The document after the write (nullopt: deleted). Transforms are resolved against the
// current document; serverTimestamp takes commitTime. Written timestamps are truncated to
// the microsecond. Throws StoreError(notFound) for an
// update of a missing document. `verify` writes return the current document.
std::optional<Map> applyWrite(const std::optional<Map>& current, const Write& write,
                              Timestamp commitTime);

// Throws StoreError(aborted) when the write has an expected version and the document's
// version (0: missing) differs: another writer changed it since it was read.
void checkExpectedVersion(const Write& write, const std::optional<StoredDocument>& current);

// The stored document after the write (nullopt: deleted), as applyWrite() gives its fields:
// it carries `version`, keeps the current creation time (a new or recreated document is
// created at writeTime) and is updated at writeTime.
std::optional<StoredDocument> applyWriteToDocument(const std::optional<StoredDocument>& current,
                                                   const Write& write, qint64 version,
                                                   Timestamp writeTime);

// Reads a document's stored state (nullopt: missing).
using DocumentReader = std::function<std::optional<StoredDocument>(const ResourcePath&)>;

// The commit loop every host runs: the writes of one batch applied in order over the
// documents they name, each read once, every precondition checked against the batch's own
// earlier writes. Nothing is stored here; the host stores written() afterwards.
class WriteBatch {
public:
    // version: what every written document's version becomes (the commit's sequence
    // number); nullopt keeps each document's version (a preview).
    WriteBatch(DocumentReader read, std::optional<qint64> version, Timestamp writeTime);

    // Applies the writes in order. Throws StoreError (aborted, notFound) at the first one
    // that fails; the documents keep what the writes before it did.
    void apply(const QList<Write>& writes);
    // Reads a document into the batch unless it is there already.
    void name(const ResourcePath& path);

    // Every document named, in the order first named.
    const QList<ResourcePath>& named() const { return m_named; }
    // The documents a write changed (verify writes change nothing), in first-written order.
    const QList<ResourcePath>& written() const { return m_written; }
    const std::optional<StoredDocument>& before(const ResourcePath& path) const;
    const std::optional<StoredDocument>& after(const ResourcePath& path) const;

private:
    struct Entry {
        std::optional<StoredDocument> before;
        std::optional<StoredDocument> after;
        bool written = false;
    };
    Entry& entry(const ResourcePath& path);

    DocumentReader m_read;
    std::optional<qint64> m_version;
    Timestamp m_time;
    QHash<QString, Entry> m_entries;
    QList<ResourcePath> m_named;
    QList<ResourcePath> m_written;
};

} // namespace velmora::docstore::engine
