#pragma once

#include "platform/docstore/path.h"
#include "platform/docstore/value.h"

#include <QList>
#include <QPair>

#include <optional>

namespace velmora::docstore {

// One write of a commit. A commit applies all of its writes or none.
struct Write {
    enum class Kind {
        set,    // replace the document with `data`
        merge,  // merge `data` into the document (created when missing)
        update, // apply `fieldUpdates` to an existing document (notFound when missing)
        remove, // delete the document (missing is fine)
        verify, // write nothing; only check `expectedVersion`
    };

    Kind kind = Kind::set;
    ResourcePath path;
    Map data;
    QList<QPair<FieldPath, Value>> fieldUpdates;
    // Precondition: the document's version must be this (0 = must not exist); a mismatch
    // fails the whole commit with aborted.
    std::optional<qint64> expectedVersion;
};

struct CommitResult {
    qint64 sequence = 0; // 0 when nothing was written
    Timestamp commitTime;
    // The commit was applied before under the same identity; nothing was written now.
    bool repeated = false;
};

// Who sent a commit, and the id it gave it: a host that keeps identities applies a commit
// sent again under the same identity once (within its retained window).
struct CommitIdentity {
    QString client;
    QString commitId;
};

} // namespace velmora::docstore
