/*
 * Turns single values into byte strings whose byte order follows the order of the values, and a
 * query's filters into a low and a high bound over those strings. The leading type byte decides
 * whether a value can be indexed at all, and the payload is appended after it. Document fields and
 * filter values go through the same encoding, so stored keys and query bounds stay comparable only
 * while both use the same form of it.
 */
#include "platform/docstore/engine/index_key.h"

#include <cmath>
#include <cstring>

namespace velmora::docstore::engine {

namespace {

// Type prefixes in the store's type order, spaced so prefix + 1 is never a prefix.
constexpr char kNullPrefix = 0x10;
constexpr char kBoolPrefix = 0x20;
constexpr char kNumberPrefix = 0x30;
constexpr char kTimestampPrefix = 0x40;
constexpr char kStringPrefix = 0x50;
constexpr char kBytesPrefix = 0x60;
// Longer texts are keyed by their first bytes (a prefix keeps the order, not equality).
constexpr qsizetype kMaxKeyPayload = 256;

// The most significant byte goes first, so comparing the bytes from the left gives the same result
// as comparing the unsigned numbers.
void putBigEndian(QByteArray& out, quint64 v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// Integers and reals share one prefix, so 3 and 3.0 get the same key and one range spans both. An
// empty result is also the test that indexKey and indexRange use for a value without a key.
std::optional<char> prefixOf(const Value& v) {
    switch (v.type()) {
    case ValueType::null:
        return kNullPrefix;
    case ValueType::boolean:
        return kBoolPrefix;
    case ValueType::integer:
    case ValueType::real:
        return kNumberPrefix;
    case ValueType::timestamp:
        return kTimestampPrefix;
    case ValueType::string:
        return kStringPrefix;
    case ValueType::bytes:
        return kBytesPrefix;
    default:
        return std::nullopt;
    }
}

bool isRange(Op op) {
    return op == Op::less || op == Op::lessOrEqual || op == Op::greater || op == Op::greaterOrEqual;
}

} // namespace

std::optional<QByteArray> indexKey(const Value& value) {
    const std::optional<char> prefix = prefixOf(value);
    if (!prefix) {
        return std::nullopt;
    }
    QByteArray key(1, *prefix);
    switch (value.type()) {
    case ValueType::boolean:
        key.append(value.toBool() ? '\x01' : '\x00');
        break;
    case ValueType::integer:
    case ValueType::real: {
        // NaN sorts first; -0.0 and 0.0 are equal. Rounding an integer to a double keeps
        // the order (never reverses it), which is all an inclusive range needs.
        double d = value.toDouble();
        if (std::isnan(d)) {
            break; // the bare prefix: lowest number
        }
        // -0.0 passes this test too, and the assignment clears its sign bit; without it the two
        // zeros would get different keys.
        if (d == 0.0) {
            d = 0.0;
        }
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        // Taken as unsigned integers, raw negative doubles sort above the positive ones and in
        // reverse among themselves. Inverting every bit of a negative and setting the top bit of
        // the others corrects both: -2.0 starts with 3FFF, -1.0 with 400F and 1.0 with BFF0.
        bits = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
        key.append('\x01');
        putBigEndian(key, bits, 8);
        break;
    }
    case ValueType::timestamp: {
        const Timestamp t = value.toTimestamp();
        // Flipping the sign bit makes negative seconds sort first: -1 becomes 7FFFFFFFFFFFFFFF and
        // 0 becomes 8000000000000000.
        putBigEndian(key, static_cast<quint64>(t.seconds) ^ 0x8000000000000000ULL, 8);
        // Timestamps compare to the microsecond.
        putBigEndian(key, static_cast<quint64>(t.nanos - t.nanos % 1000), 4);
        break;
    }
    case ValueType::string:
        key.append(value.toString().toUtf8().left(kMaxKeyPayload)); // UTF-8 keeps code point order
        break;
    case ValueType::bytes:
        key.append(value.toBytes().left(kMaxKeyPayload));
        break;
    default:
        break;
    }
    return key;
}

QList<QPair<QString, QByteArray>> indexEntries(const Map& fields) {
    QList<QPair<QString, QByteArray>> entries;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (std::optional<QByteArray> key = indexKey(it.value())) {
            entries.append({it.key(), *key});
        }
    }
    return entries;
}

std::optional<IndexRange> indexRange(const QuerySpec& query) {
    // This must hold before the results of prefixOf and indexKey are dereferenced below, where
    // they are not checked again.
    auto usable = [](const Filter& f) {
        return f.field.segments().size() == 1 && !f.field.isDocumentId() && prefixOf(f.value);
    };
    for (const Filter& f : query.filters) {
        // The first usable equality wins and the remaining filters are ignored, which can only
        // make the range wider than the result.
        if (f.op == Op::equal && usable(f)) {
            const QByteArray key = *indexKey(f.value);
            return IndexRange{f.field.segments().first(), key, key};
        }
    }
    for (const Filter& first : query.filters) {
        if (!isRange(first.op) || !usable(first)) {
            continue;
        }
        const char prefix = *prefixOf(first.value);
        // Start with the whole type: the bare prefix is not above any key of the type, and prefix
        // + 1 is above them all. A lone x > 5 keeps that high bound, so strings stay out of the
        // range.
        IndexRange range{first.field.segments().first(), QByteArray(1, prefix),
                         QByteArray(1, static_cast<char>(prefix + 1))};
        for (const Filter& f : query.filters) {
            if (!isRange(f.op) || f.field != first.field || !usable(f) ||
                *prefixOf(f.value) != prefix) {
                continue;
            }
            const QByteArray key = *indexKey(f.value);
            // Strict and inclusive operators give the same bound, because a matching value can
            // share the bound's key after rounding or cutting. With x > 3 and x >= 7, low ends at
            // the key of 7; x > 7 with x < 3 leaves low above high.
            if (f.op == Op::greater || f.op == Op::greaterOrEqual) {
                range.low = std::max(range.low, key);
            } else {
                range.high = std::min(range.high, key);
            }
        }
        return range;
    }
    return std::nullopt;
}

} // namespace velmora::docstore::engine
