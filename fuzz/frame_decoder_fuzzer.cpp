// libFuzzer target: one frame as a device could send it, through every decoder the server runs
// on a frame. Any input must end in a decoded value or a StoreError, never a crash, a hang or
// undefined behaviour.

#include "platform/docstore/store_error.h"
#include "platform/remote/wire_codec.h"

#include <QByteArray>
#include <QCborArray>

#include <cstddef>
#include <cstdint>

namespace wire = velmora::remote::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QCborMap> frame = wire::decodeFrame(bytes, nullptr);
    if (!frame) {
        return 0;
    }
    auto attempt = [](auto&& decode) {
        try {
            decode();
        } catch (const velmora::docstore::StoreError&) {
        }
    };
    namespace member = wire::member;
    attempt([&] { wire::decodePath(frame->value(member::kPath)); });
    attempt([&] { wire::decodeQuery(frame->value(member::kQuery)); });
    attempt([&] { wire::decodeTarget(frame->value(member::kTarget)); });
    attempt([&] { wire::decodeDocument(frame->value(member::kDocument)); });
    attempt([&] { wire::decodeDocuments(frame->value(member::kDocuments)); });
    attempt([&] { wire::decodeTimestamp(frame->value(member::kTime)); });
    for (const QCborValue& write : frame->value(member::kWrites).toArray()) {
        attempt([&] { wire::decodeWrite(write); });
    }
    for (auto it = frame->cbegin(); it != frame->cend(); ++it) {
        attempt([&] { wire::decodeValue(it.value()); });
    }
    wire::decodeError(frame->value(member::kError));
    wire::text(*frame, member::kOp);
    wire::integer(*frame, member::kId, -1);
    return 0;
}
