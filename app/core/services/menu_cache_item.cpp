/*
 * Builds the cached map of one menu item from its stored fields, and turns lists of such maps into
 * JSON text and back. Encoding walks each value recursively and appends to one byte array.
 * Decoding runs a recursive-descent reader over the bytes, which yields the whole document or
 * nothing, and then keeps the elements that are maps. Writer and reader must change together: a
 * decimal point or an exponent is the one mark that tells a real from an integer. Timestamps and
 * bytes are written as JSON strings, so they come back as strings.
 */
#include "app/core/services/menu_cache_item.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/records/stored_text.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace velmora {

using docstore::Array;
using docstore::Map;
using docstore::Value;

namespace {

// The stored form is written by hand: QJsonDocument writes the decimal 250.0 as 250, which
// reads back as an integer. Here a decimal always carries a decimal point or an exponent, so
// integers and decimals come back as they were stored.
void appendJsonString(QByteArray& out, const QString& text) {
    out.append('"');
    // Runs that need no escape are converted whole, so surrogate pairs stay together.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\') {
            continue;
        }
        // Flushes the plain run before the character to escape; the run is empty when two escapes
        // are adjacent. For a"b the quote at index 1 flushes a, runStart becomes 2, and the append
        // after the loop writes b.
        out.append(QStringView(text).mid(runStart, i - runStart).toUtf8());
        runStart = i + 1;
        switch (u) {
        case u'"':
            out.append("\\\"");
            break;
        case u'\\':
            out.append("\\\\");
            break;
        case u'\n':
            out.append("\\n");
            break;
        case u'\r':
            out.append("\\r");
            break;
        case u'\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.append(QByteArray::number(u, 16).rightJustified(2, '0'));
        }
    }
    out.append(QStringView(text).mid(runStart).toUtf8());
    out.append('"');
}

// Appends one value and calls itself for the elements of arrays and maps. Every branch writes
// exactly one JSON value, so the commas and colons placed by the callers always stand between
// complete values.
void appendJson(QByteArray& out, const Value& value) {
    switch (value.type()) {
    case docstore::ValueType::null:
    // A transform has no JSON form of its own, so it reads back as null.
    case docstore::ValueType::transform:
        out.append("null");
        return;
    case docstore::ValueType::boolean:
        out.append(value.toBool() ? "true" : "false");
        return;
    case docstore::ValueType::integer:
        out.append(QByteArray::number(static_cast<qint64>(value.toInt())));
        return;
    case docstore::ValueType::real: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity; writing one would make the reader reject the whole list,
        // not just this value.
        if (!std::isfinite(d)) {
            out.append("null");
            return;
        }
        // The shortest form holds just enough digits to read back as the same double. 250.0 gives
        // 250 and needs the .0 added, while 1e20 gives 1e+20, whose exponent already marks it as a
        // real.
        QByteArray number = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        if (!number.contains('.') && !number.contains('e')) {
            number.append(".0");
        }
        out.append(number);
        return;
    }
    case docstore::ValueType::timestamp:
        // UTC with milliseconds makes the text independent of the device's time zone; anything
        // finer than a millisecond is dropped.
        appendJsonString(out, value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
        return;
    case docstore::ValueType::string:
        appendJsonString(out, value.toString());
        return;
    case docstore::ValueType::bytes:
        appendJsonString(out, QString::fromLatin1(value.toBytes().toBase64()));
        return;
    case docstore::ValueType::array: {
        out.append('[');
        bool first = true;
        for (const auto& element : value.toArray()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            appendJson(out, element);
        }
        out.append(']');
        return;
    }
    case docstore::ValueType::map: {
        out.append('{');
        // Held in a local so that the iterators of the loop belong to one map that lives until the
        // loop ends.
        const Map map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (it != map.constBegin()) {
                out.append(',');
            }
            appendJsonString(out, it.key());
            out.append(':');
            appendJson(out, it.value());
        }
        out.append('}');
        return;
    }
    }
    // Reached only for a type that matches no case above; it keeps the output valid JSON.
    out.append("null");
}

// Reads the stored form back with the number types it was written with (QJsonDocument turns
// every whole number into an integer). Nothing is returned for text that is not valid JSON.
class JsonReader {
public:
    // Keeps a reference to the bytes, not a copy, so they must outlive the reader. The position is
    // never reset, so a reader serves for one document.
    explicit JsonReader(const QByteArray& text)
        : m_text(text) {}

    // Succeeds only when a value was read and nothing but white space follows it. A complete list
    // with a stray word behind it gives nothing.
    std::optional<Value> readDocument() {
        std::optional<Value> value = readValue(0);
        skipSpace();
        if (!value || m_at != m_text.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    // Bounds the recursion, so that deeply nested text cannot use up the stack. The outermost
    // value has depth 0; a value at depth 64 is still read, one at depth 65 fails the whole
    // document.
    static constexpr int kMaxDepth = 64;

    void skipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }
    // Skips white space, then consumes c only on a match. After false the position has moved over
    // white space at most, so the caller can test for another character.
    bool take(char c) {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Leaves the position alone on a mismatch, which lets readValue try the words one after
    // another. Near the end mid() returns fewer bytes, which simply compare unequal.
    bool takeWord(const char* word) {
        const qsizetype length = qsizetype(qstrlen(word));
        if (m_text.mid(m_at, length) != word) {
            return false;
        }
        m_at += length;
        return true;
    }

    // Picks the reader by the first byte after white space. An empty result means failure, and
    // each caller passes it up, so one bad value discards the whole document.
    std::optional<Value> readValue(int depth) {
        skipSpace();
        if (m_at >= m_text.size() || depth > kMaxDepth) {
            return std::nullopt;
        }
        const char c = m_text[m_at];
        if (c == '{') {
            return readObject(depth);
        }
        if (c == '[') {
            return readArray(depth);
        }
        if (c == '"') {
            if (auto text = readString()) {
                return Value(*text);
            }
            return std::nullopt;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return readNumber();
        }
        if (takeWord("true")) {
            return Value(true);
        }
        if (takeWord("false")) {
            return Value(false);
        }
        if (takeWord("null")) {
            // A null value inside a filled optional: null is data here, while nullopt means the
            // text is invalid.
            return Value();
        }
        return std::nullopt;
    }

    // Expects the position on the opening brace. The empty object is handled first so that the
    // loop can demand a key after every comma; a trailing comma therefore fails.
    std::optional<Value> readObject(int depth) {
        ++m_at;
        Map map;
        if (take('}')) {
            return Value(map);
        }
        do {
            skipSpace();
            // readString steps over its first byte unchecked, so the quote has to be confirmed
            // here.
            std::optional<QString> key =
                m_at < m_text.size() && m_text[m_at] == '"' ? readString() : std::nullopt;
            if (!key || !take(':')) {
                return std::nullopt;
            }
            std::optional<Value> value = readValue(depth + 1);
            if (!value) {
                return std::nullopt;
            }
            map.insert(*key, *value);
        } while (take(','));
        return take('}') ? std::optional<Value>(Value(map)) : std::nullopt;
    }

    // Works as readObject does: with [1,] the value reader meets the closing bracket after the
    // comma and the read fails.
    std::optional<Value> readArray(int depth) {
        ++m_at;
        Array array;
        if (take(']')) {
            return Value(array);
        }
        do {
            std::optional<Value> value = readValue(depth + 1);
            if (!value) {
                return std::nullopt;
            }
            array.append(*value);
        } while (take(','));
        return take(']') ? std::optional<Value>(Value(array)) : std::nullopt;
    }

    std::optional<char16_t> readHex4() {
        if (m_at + 4 > m_text.size()) {
            return std::nullopt;
        }
        bool ok = false;
        const uint unit = m_text.mid(m_at, 4).toUInt(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
        m_at += 4;
        return static_cast<char16_t>(unit);
    }

    // Expects the position on the opening quote and leaves it behind the closing one. The scan can
    // go byte by byte because the bytes of a multi-byte UTF-8 character are all 0x80 or above and
    // cannot be mistaken for a quote or a backslash.
    std::optional<QString> readString() {
        ++m_at;
        QString text;
        qsizetype runStart = m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                text += QString::fromUtf8(m_text.mid(runStart, m_at - runStart));
                ++m_at;
                return text;
            }
            // Where char is signed, UTF-8 bytes are negative; without the cast they would count as
            // control characters and be refused.
            if (static_cast<unsigned char>(c) < 0x20) {
                return std::nullopt;
            }
            if (c != '\\') {
                ++m_at;
                continue;
            }
            text += QString::fromUtf8(m_text.mid(runStart, m_at - runStart));
            ++m_at;
            if (m_at >= m_text.size()) {
                return std::nullopt;
            }
            const char escaped = m_text[m_at++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                text += QLatin1Char(escaped);
                break;
            case 'b':
                text += QLatin1Char('\b');
                break;
            case 'f':
                text += QLatin1Char('\f');
                break;
            case 'n':
                text += QLatin1Char('\n');
                break;
            case 'r':
                text += QLatin1Char('\r');
                break;
            case 't':
                text += QLatin1Char('\t');
                break;
            case 'u': {
                const std::optional<char16_t> unit = readHex4();
                if (!unit) {
                    return std::nullopt;
                }
                text += QChar(*unit);
                break;
            }
            default:
                return std::nullopt;
            }
            // The next plain run starts behind the escape, which has already been added in its
            // decoded form.
            runStart = m_at;
        }
        // The text ended before a closing quote.
        return std::nullopt;
    }

    std::optional<Value> readNumber() {
        const qsizetype start = m_at;
        bool decimal = false;
        if (m_text[m_at] == '-') {
            ++m_at;
        }
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '.' || c == 'e' || c == 'E') {
                decimal = true;
            } else if (!(c >= '0' && c <= '9') && c != '+' && c != '-') {
                break;
            }
            ++m_at;
        }
        const QByteArray number = m_text.mid(start, m_at - start);
        bool ok = false;
        // 250 becomes an integer and 250.0 a real. A whole number too large for 64 bits fails here
        // and is read as a real below.
        if (!decimal) {
            const qint64 whole = number.toLongLong(&ok);
            if (ok) {
                return Value(whole);
            }
        }
        const double d = number.toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        return Value(d);
    }

    const QByteArray& m_text;
    // Index of the next unread byte, shared by all read methods; each moves it past what it has
    // consumed.
    qsizetype m_at = 0;
};

} // namespace

QString menuValueText(const Value& value) {
    // As the lenient reader, but a pending write transform reads as "" and a real keeps every
    // significant digit (a price read back as text must not round).
    switch (value.type()) {
    case docstore::ValueType::transform:
        return {};
    case docstore::ValueType::real:
        // With 'g' trailing zeros disappear, so 250.0 reads as 250 and 35.5 as 35.5; 15 digits
        // also hide binary noise, so 0.1 + 0.2 reads as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return storedText(value).value_or(QString());
    }
}

MenuCacheItem menuCacheItemFrom(const QString& categoryName, const QString& categoryId,
                                qint64 categorySortOrder, const QString& itemId, const Map& item) {
    MenuCacheItem cached;
    cached.insert(MenuCacheKeys::category, categoryName);
    cached.insert(MenuCacheKeys::name, item.value(MenuItemFields::name));
    cached.insert(MenuCacheKeys::price, item.value(MenuItemFields::price));
    // Looked up with constFind because value() alone cannot tell a missing key from a stored null,
    // and the two must stay distinct for both prices.
    if (const auto it = item.constFind(MenuItemFields::halfPrice); it != item.constEnd()) {
        cached.insert(MenuCacheKeys::halfPrice, *it);
    }
    if (const auto it = item.constFind(MenuItemFields::fullPrice); it != item.constEnd()) {
        cached.insert(MenuCacheKeys::fullPrice, *it);
    }
    if (const auto it = item.constFind(MenuItemFields::variants);
        it != item.constEnd() && it->isArray()) {
        cached.insert(MenuCacheKeys::variants, *it);
    }
    if (const auto it = item.constFind(MenuItemFields::includes);
        it != item.constEnd() && !it->isNull()) {
        cached.insert(MenuCacheKeys::includes, *it);
    }
    cached.insert(MenuCacheKeys::categoryId, categoryId);
    cached.insert(MenuCacheKeys::itemId, itemId);
    cached.insert(MenuCacheKeys::categorySortOrder, categorySortOrder);
    // A sortOrder of 2.7 is stored as 2; one that is missing or not a number becomes 9999, so the
    // key always holds an integer.
    cached.insert(MenuCacheKeys::itemSortOrder,
                  menuSortOrderOf(item.value(MenuItemFields::sortOrder))
                      .value_or(kMenuCacheMissingSortOrder));
    cached.insert(MenuCacheKeys::inStock, MenuStockUtils::isInStock(item));
    cached.insert(MenuCacheKeys::qty, 1);
    return cached;
}

QByteArray encodeMenuCacheItems(const QList<MenuCacheItem>& items) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out.append(',');
        }
        appendJson(out, Value(items[i]));
    }
    out.append(']');
    return out;
}

// Absent, invalid and non-array text all give the same empty list, so a caller cannot tell them
// from a stored empty one.
QList<MenuCacheItem> decodeMenuCacheItems(const QByteArray& json) {
    QList<MenuCacheItem> items;
    if (json.trimmed().isEmpty()) {
        return items;
    }
    const std::optional<Value> document = JsonReader(json).readDocument();
    if (!document || !document->isArray()) {
        return items;
    }
    const Array array = document->toArray();
    items.reserve(array.size());
    for (const auto& element : array) {
        // Other elements are dropped without failing the rest: [1,"x",{"a":1},[]] gives one item.
        if (element.isMap()) {
            items.append(element.toMap());
        }
    }
    return items;
}

// The reader works on UTF-8 bytes, the same encoding the writer produces.
QList<MenuCacheItem> decodeMenuCacheItems(const QString& json) {
    return decodeMenuCacheItems(json.toUtf8());
}

} // namespace velmora
