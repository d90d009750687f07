#pragma once

#include "platform/docstore/value.h"

#include <QByteArray>

namespace velmora::docstore::engine {

// Compact binary form of a document's fields, as hosts store them. decodeMap throws
// StoreError(internal) for damaged data instead of guessing.
QByteArray encodeMap(const Map& fields);
Map decodeMap(const QByteArray& bytes);

} // namespace velmora::docstore::engine
