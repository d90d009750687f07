#pragma once

#include "platform/docstore/path.h"
#include "platform/docstore/value.h"

#include <QList>

namespace velmora::docstore {

// One stored document as a host hands it to the client layer. version is the commit
// sequence number that last wrote it (transactions use it as a precondition).
struct StoredDocument {
    ResourcePath path;
    Map fields;
    qint64 version = 0;
    Timestamp createTime;
    Timestamp updateTime;
};

enum class DocumentChangeType { added, modified, removed };

// One change between two results of a live query. Indexes apply one change after another:
// oldIndex is the position before this change (-1 for added), newIndex after it (-1 for
// removed).
struct ViewChange {
    DocumentChangeType type = DocumentChangeType::added;
    StoredDocument document;
    int oldIndex = -1;
    int newIndex = -1;
};

// A result delivered to a live query or document listener.
struct ViewSnapshot {
    QList<StoredDocument> documents; // a document listener gets none (missing) or one
    QList<ViewChange> changes;
    bool fromCache = false;
    bool hasPendingWrites = false;
};

} // namespace velmora::docstore
