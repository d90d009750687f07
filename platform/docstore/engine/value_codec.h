#pragma once

#include "platform/docstore/value.h"

#include <QByteArray>

namespace velmora::docstore::engine {

// Compact binary form of a document's fields, as hosts store them. decodeMap throws
// StoreError(internal) for damaged data instead of guessing.
QByteArray encodeMap(const Map& fields);
Map decodeMap(const QByteArray& bytes);

// decodeMap() gives the maps it makes on one thread one shared copy of each field name (short
// names, as many as a bound allows). sharedFieldName() is that copy's text, or nullptr when the
// name has none on this thread; a map key is shared when its constData() is that pointer.
const QChar* sharedFieldName(const QString& name);
// Names this thread's shared copies (no two threads, even one after the other, have the same).
quint64 sharedFieldNamesId();

} // namespace velmora::docstore::engine
