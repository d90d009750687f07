#pragma once

#include "platform/docstore/engine/document.h"
#include "platform/docstore/engine/write.h"

#include <optional>

namespace velmora::docstore::engine {

// Checks a write before anything is sent or stored; throws StoreError(invalidArgument)
// naming the problem: a path that is not a document, an empty field name, a transform
// inside an array, deleteField outside update / merge-set (or nested inside an update's
// value), overlapping update paths ("a" and "a.b").
void validateWrite(const Write& write);

// The document after the write (nullopt: deleted). Transforms are resolved against the
// current document; serverTimestamp takes commitTime. Throws StoreError(notFound) for an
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

} // namespace velmora::docstore::engine
