#pragma once

#include "platform/docstore/engine/document.h"
#include "platform/docstore/engine/query_engine.h"

namespace velmora::docstore::engine {

// The changes that turn oldDocs into newDocs (both sorted by order): removals first (in the
// old order), then additions, then modifications (in the new order), with indexes that
// apply one change after another. A document whose fields are unchanged is not modified.
QList<ViewChange> computeChanges(const QList<StoredDocument>& oldDocs,
                                 const QList<StoredDocument>& newDocs, const DocumentOrder& order);

// Every document as added, at its position.
QList<ViewChange> initialChanges(const QList<StoredDocument>& docs);

} // namespace velmora::docstore::engine
