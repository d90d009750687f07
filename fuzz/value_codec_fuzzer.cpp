// libFuzzer target: stored document bytes, as a damaged or hostile file could hold them, through
// the value codec. Any input must end in a decoded document or a StoreError, never a crash, a
// hang or undefined behaviour; what decodes encodes again to bytes that decode to the same
// document, and its index keys can be made.

#include "platform/docstore/engine/index_key.h"
#include "platform/docstore/engine/value_codec.h"
#include "platform/docstore/store_error.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora::docstore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Map fields;
    try {
        fields = engine::decodeMap(bytes);
    } catch (const StoreError&) {
        return 0;
    }
    const QByteArray again = engine::encodeMap(fields);
    if (!(engine::decodeMap(again) == fields)) {
        std::abort(); // a document that does not survive being stored again
    }
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (compareValues(it.value(), it.value()) != 0) {
            std::abort(); // the store's order must be reflexive
        }
    }
    engine::indexEntries(fields);
    return 0;
}
