/*
 * Turns a document's field map into a tagged byte string and back. encodeMap() writes a version
 * byte and hands the map to putValue(), which recurses through maps and arrays; decodeMap() walks
 * the same layout with a Reader, whose bounds checks end in damaged(), so bad bytes give an
 * exception and no partial map. While reading, map keys pass through a per-thread FieldNames table
 * that hands out one shared string per short name, which is what lets callers on that thread match
 * keys by pointer. The table only grows, up to its bound, and its id tells one thread's pointers
 * from another's.
 */
#include "platform/docstore/engine/value_codec.h"

#include "platform/docstore/store_error.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::docstore::engine {

namespace {

// The first byte of every encoded map; decodeMap() refuses any other value.
constexpr char kFormatVersion = 1;
// Bounds the recursion of Reader::value(), so that deeply nested bytes cannot exhaust the stack.
constexpr int kMaxDepth = 100;

// These numbers are part of the stored bytes: renumbering one would make existing documents read
// as another type or as damaged.
enum Tag : char {
    tagNull = 0,
    tagFalse = 1,
    tagTrue = 2,
    tagInt = 3,
    tagDouble = 4,
    tagTimestamp = 5,
    tagString = 6,
    tagBytes = 7,
    tagArray = 8,
    tagMap = 9,
};

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
// 0x02, which reads back as 44 + (2 << 7).
void putVarint(QByteArray& out, quint64 v) {
    while (v >= 0x80) {
        out.append(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.append(static_cast<char>(v));
}

// Lowest byte first, by shifting rather than copying memory, so the result does not depend on the
// machine's byte order.
void putFixed64(QByteArray& out, quint64 v) {
    char buf[8];
    for (int i = 0; i < 8; ++i) {
        buf[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    out.append(buf, 8);
}

void putString(QByteArray& out, const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    putVarint(out, static_cast<quint64>(utf8.size()));
    out.append(utf8);
}

void putValue(QByteArray& out, const Value& v) {
    switch (v.type()) {
    case ValueType::null:
    case ValueType::transform: // never stored; the applier resolves transforms first
        out.append(tagNull);
        return;
    case ValueType::boolean:
        out.append(v.toBool() ? tagTrue : tagFalse);
        return;
    case ValueType::integer:
        out.append(tagInt);
        // Fixed width, because a small negative number such as -1 has all 64 bits set and would
        // take ten bytes as a varint.
        putFixed64(out, static_cast<quint64>(v.toInt()));
        return;
    case ValueType::real: {
        out.append(tagDouble);
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        putFixed64(out, bits);
        return;
    }
    case ValueType::timestamp: {
        out.append(tagTimestamp);
        const Timestamp t = v.toTimestamp();
        putFixed64(out, static_cast<quint64>(t.seconds));
        putVarint(out, static_cast<quint64>(t.nanos));
        return;
    }
    case ValueType::string:
        out.append(tagString);
        putString(out, v.toString());
        return;
    case ValueType::bytes: {
        out.append(tagBytes);
        const QByteArray b = v.toBytes();
        putVarint(out, static_cast<quint64>(b.size()));
        out.append(b);
        return;
    }
    case ValueType::array: {
        out.append(tagArray);
        const Array a = v.toArray();
        putVarint(out, static_cast<quint64>(a.size()));
        for (const Value& e : a) {
            putValue(out, e);
        }
        return;
    }
    case ValueType::map: {
        out.append(tagMap);
        const Map m = v.toMap();
        putVarint(out, static_cast<quint64>(m.size()));
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            putString(out, it.key());
            putValue(out, it.value());
        }
        return;
    }
    }
}

// Field names repeat from document to document: decoded maps of one thread share one copy of
// each short name (bounded, so odd data cannot grow it without end).
class FieldNames {
public:
    quint64 id() const { return m_id; }
    // Past either bound the caller still gets a correct name, just not a shared one. Entries are
    // never removed or changed, so the text of a shared copy stays where it is while the thread
    // lives.
    QString get(const char* utf8, qsizetype size) {
        if (size > kMaxLength) {
            return QString::fromUtf8(utf8, size);
        }
        const std::string_view key(utf8, static_cast<size_t>(size));
        if (auto it = m_names.find(key); it != m_names.end()) {
            return it->second;
        }
        QString name = QString::fromUtf8(utf8, size);
        if (m_names.size() < kMaxNames) {
            m_names.emplace(std::string(key), name);
        }
        return name;
    }
    const QChar* find(const QString& name) const {
        if (name.size() > kMaxLength) {
            return nullptr; // at least as many UTF-8 bytes: never shared
        }
        const QByteArray utf8 = name.toUtf8();
        auto it =
            m_names.find(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
        return it == m_names.end() ? nullptr : it->second.constData();
    }

private:
    static constexpr qsizetype kMaxLength = 64;
    static constexpr size_t kMaxNames = 4096;
    // A transparent hash with std::equal_to<> lets the table be searched by string_view, so a hit
    // builds no std::string.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_names;
    quint64 m_id = nextId();

    // Ids start at 1, which leaves 0 free for FieldTable to mean that not every key is shared.
    static quint64 nextId() {
        static std::atomic<quint64> last{0};
        return ++last;
    }
};

thread_local FieldNames t_fieldNames;

[[noreturn]] void damaged() {
    throw StoreError(StoreErrorCode::internal,
                     QStringLiteral("A stored document is damaged and cannot be read."));
}

class Reader {
public:
    // Keeps pointers into the bytes, so they must outlive the reader; the strings and byte arrays
    // it returns are copies.
    explicit Reader(const QByteArray& bytes)
        : m_p(bytes.constData())
        , m_end(bytes.constData() + bytes.size()) {}

    bool atEnd() const { return m_p == m_end; }

    char byte() {
        if (m_p >= m_end) {
            damaged();
        }
        return *m_p++;
    }
    // At most ten bytes, the last at shift 63; if that one still announces another, the data is
    // damaged.
    quint64 varint() {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const auto b = static_cast<unsigned char>(byte());
            v |= static_cast<quint64>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                return v;
            }
        }
        damaged();
    }
    quint64 fixed64() {
        if (m_end - m_p < 8) {
            damaged();
        }
        quint64 v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= static_cast<quint64>(static_cast<unsigned char>(m_p[i])) << (8 * i);
        }
        m_p += 8;
        return v;
    }
    QByteArray raw() {
        const quint64 n = varint();
        // Compared unsigned and before the cast, so a huge length can neither turn negative nor
        // move the pointer past the end.
        if (n > static_cast<quint64>(m_end - m_p)) {
            damaged();
        }
        QByteArray out(m_p, static_cast<qsizetype>(n));
        m_p += n;
        return out;
    }
    QString string() {
        const quint64 n = varint();
        if (n > static_cast<quint64>(m_end - m_p)) {
            damaged();
        }
        QString out = QString::fromUtf8(m_p, static_cast<qsizetype>(n));
        m_p += n;
        return out;
    }
    QString fieldName() {
        const quint64 n = varint();
        if (n > static_cast<quint64>(m_end - m_p)) {
            damaged();
        }
        QString out = t_fieldNames.get(m_p, static_cast<qsizetype>(n));
        m_p += n;
        return out;
    }
    // Refusing counts larger than the bytes left also keeps the reserve() for an array from asking
    // for memory the input could never fill.
    quint64 count() {
        const quint64 n = varint();
        // Every element takes at least one byte.
        if (n > static_cast<quint64>(m_end - m_p)) {
            damaged();
        }
        return n;
    }

    Value value(int depth) {
        // A field's value is read at depth 1 and the elements of an array in it at depth 2; depth
        // 100 is the last one accepted.
        if (depth > kMaxDepth) {
            damaged();
        }
        switch (byte()) {
        case tagNull:
            return {};
        case tagFalse:
            return false;
        case tagTrue:
            return true;
        case tagInt:
            return static_cast<qint64>(fixed64());
        case tagDouble: {
            const quint64 bits = fixed64();
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case tagTimestamp: {
            const auto seconds = static_cast<qint64>(fixed64());
            const quint64 nanos = varint();
            if (nanos > 999'999'999) {
                damaged();
            }
            return Timestamp{seconds, static_cast<qint32>(nanos)};
        }
        case tagString:
            return string();
        case tagBytes:
            return Value::fromBytes(raw());
        case tagArray: {
            const quint64 n = count();
            Array a;
            a.reserve(static_cast<qsizetype>(n));
            for (quint64 i = 0; i < n; ++i) {
                a.append(value(depth + 1));
            }
            return a;
        }
        case tagMap:
            return map(depth + 1);
        default:
            damaged();
        }
    }

    Map map(int depth) {
        const quint64 n = count();
        Map m;
        for (quint64 i = 0; i < n; ++i) {
            // Read in a statement of its own: the order in which call arguments are evaluated is
            // not fixed, and the key's bytes come before the value's.
            QString key = fieldName();
            // Keys are stored in order: each one goes at the end.
            m.insert(m.cend(), key, value(depth));
        }
        return m;
    }

private:
    const char* m_p;
    const char* m_end;
};

} // namespace

const QChar* sharedFieldName(const QString& name) {
    return t_fieldNames.find(name);
}

quint64 sharedFieldNamesId() {
    return t_fieldNames.id();
}

// An empty map gives the three bytes 1, 9, 0: version, map tag, count.
QByteArray encodeMap(const Map& fields) {
    QByteArray out;
    out.reserve(64);
    out.append(kFormatVersion);
    putValue(out, Value(fields));
    return out;
}

Map decodeMap(const QByteArray& bytes) {
    Reader reader(bytes);
    // The two reads must stay in this order; || guarantees it. They also consume the map tag, so
    // map() is called directly instead of value().
    if (reader.byte() != kFormatVersion || reader.byte() != tagMap) {
        damaged();
    }
    Map m = reader.map(1);
    // Bytes left over mean the counts and the content disagree, so the map is refused even though
    // it was read in full.
    if (!reader.atEnd()) {
        damaged();
    }
    return m;
}

} // namespace velmora::docstore::engine
