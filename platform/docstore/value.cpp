/*
 * Holds one document field as a tagged variant and turns it into typed reads, exact equality,
 * readable text and a total sort order. Scalars sit directly in the variant, while arrays, maps
 * and write transforms sit behind shared pointers to const data, so copying a Value shares them.
 * Reading goes through the variant index: type() maps it to a ValueType, and the readers,
 * operator== and debugString follow that tag. Equality and ordering are separate relations:
 * operator== separates 1 from 1.0, while compareValues ranks types with typeOrder first and then
 * compares numbers by value. Arrays and maps recurse through the same functions for their
 * elements.
 */
#include "platform/docstore/value.h"

#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace velmora::docstore {

// ---- Timestamp ----

Timestamp Timestamp::fromMSecsSinceEpoch(qint64 ms) {
    // Division truncates toward zero, so a time before the epoch leaves a negative remainder.
    // Borrowing one second keeps nanos in 0 .. 999'999'999, which the memberwise ordering of
    // Timestamp relies on. For -1 ms: seconds 0 and rest -1 become seconds -1 and rest 999, stored
    // as nanos 999'000'000.
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    return Timestamp{seconds, static_cast<qint32>(rest * 1'000'000)};
}

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime) {
    return fromMSecsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

// Drops whatever is finer than a millisecond. Because nanos is not negative, this rounds toward
// the earlier time, and a value made from milliseconds comes back unchanged: seconds -1 with nanos
// 999'000'000 gives -1000 + 999 = -1.
qint64 Timestamp::toMSecsSinceEpoch() const {
    return seconds * 1000 + nanos / 1'000'000;
}

QDateTime Timestamp::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(toMSecsSinceEpoch());
}

// ---- Value ----

Value::Value(const QStringList& values) {
    Array array;
    array.reserve(values.size());
    for (const QString& s : values) {
        array.append(Value(s));
    }
    // The array is filled first and then frozen behind a pointer to const. Readers dereference
    // this pointer without a null check, so a Value tagged as an array or map must hold a real
    // object, even when it is empty.
    m_data = std::make_shared<const Array>(std::move(array));
}

Value::Value(const QDateTime& dateTime) {
    // With an invalid date-time m_data stays in its default first alternative, which type()
    // reports as null.
    if (dateTime.isValid()) {
        m_data = Timestamp::fromDateTime(dateTime);
    }
}

Value::Value(const Map& map)
    : m_data(std::make_shared<const Map>(map)) {}

Value::Value(const Array& array)
    : m_data(std::make_shared<const Array>(array)) {}

// Byte arrays have no constructor, so this named factory assigns the alternative directly.
Value Value::fromBytes(const QByteArray& bytes) {
    Value v;
    v.m_data = bytes;
    return v;
}

// The case numbers are positions in the Data variant declared in the header. Reordering or
// inserting an alternative there changes what each number means, so both lists must change
// together. The transform alternative is last, at index 9, and is reached through the default
// branch.
ValueType Value::type() const {
    switch (m_data.index()) {
    case 0:
        return ValueType::null;
    case 1:
        return ValueType::boolean;
    case 2:
        return ValueType::integer;
    case 3:
        return ValueType::real;
    case 4:
        return ValueType::timestamp;
    case 5:
        return ValueType::string;
    case 6:
        return ValueType::bytes;
    case 7:
        return ValueType::array;
    case 8:
        return ValueType::map;
    default:
        return ValueType::transform;
    }
}

bool Value::toBool(bool defaultValue) const {
    if (const bool* b = std::get_if<bool>(&m_data)) {
        return *b;
    }
    return defaultValue;
}

qint64 Value::toInt(qint64 defaultValue) const {
    if (const qint64* i = std::get_if<qint64>(&m_data)) {
        return *i;
    }
    if (const double* d = std::get_if<double>(&m_data)) {
        // NaN has no integer counterpart, so it is treated like a value of the wrong type.
        if (std::isnan(*d)) {
            return defaultValue;
        }
        // Casting a double outside the qint64 range is undefined, so out-of-range values,
        // infinities included, are clamped first. The limit is 2^63, one more than the largest
        // qint64; that largest value has no exact double, hence the test with >= here.
        if (*d >= 9.2233720368547758e18) {
            return std::numeric_limits<qint64>::max();
        }
        if (*d <= -9.2233720368547758e18) {
            return std::numeric_limits<qint64>::min();
        }
        // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<qint64>(*d);
    }
    return defaultValue;
}

double Value::toDouble(double defaultValue) const {
    if (const double* d = std::get_if<double>(&m_data)) {
        return *d;
    }
    if (const qint64* i = std::get_if<qint64>(&m_data)) {
        // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992. The
        // comparison functions avoid this conversion for that reason.
        return static_cast<double>(*i);
    }
    return defaultValue;
}

QString Value::toString(const QString& defaultValue) const {
    if (const QString* s = std::get_if<QString>(&m_data)) {
        return *s;
    }
    return defaultValue;
}

QByteArray Value::toBytes() const {
    if (const QByteArray* b = std::get_if<QByteArray>(&m_data)) {
        return *b;
    }
    return {};
}

Timestamp Value::toTimestamp() const {
    if (const Timestamp* t = std::get_if<Timestamp>(&m_data)) {
        return *t;
    }
    return {};
}

QDateTime Value::toDateTime() const {
    if (const Timestamp* t = std::get_if<Timestamp>(&m_data)) {
        return t->toDateTime();
    }
    return {};
}

Map Value::toMap() const {
    if (const auto* m = std::get_if<std::shared_ptr<const Map>>(&m_data)) {
        // Returns a copy, so a caller that edits the result does not change this Value or others
        // sharing the same map.
        return **m;
    }
    return {};
}

Array Value::toArray() const {
    if (const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_data)) {
        return **a;
    }
    return {};
}

QStringList Value::toStringList() const {
    QStringList out;
    if (const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_data)) {
        for (const Value& v : **a) {
            // Elements of other types are skipped, not converted, so the result can be shorter
            // than the array: ["a", 1, "b"] gives two strings.
            if (v.isString()) {
                out.append(v.toString());
            }
        }
    }
    return out;
}

// A missing key and a key holding null give the same result; a caller that must tell them apart
// has to look at the map from toMap().
Value Value::operator[](const QString& key) const {
    if (const auto* m = std::get_if<std::shared_ptr<const Map>>(&m_data)) {
        auto it = (*m)->constFind(key);
        if (it != (*m)->cend()) {
            return it.value();
        }
    }
    return {};
}

// Walks one map level per segment. For "a.b" on {a: {b: 1}}, current goes from the whole map to
// {b: 1} to 1. Every dot separates, so a key that itself contains a dot cannot be reached this
// way. Meeting a non-map before the last segment gives null.
Value Value::get(const QString& fieldPath) const {
    Value current = *this;
    for (const QString& segment : fieldPath.split(QLatin1Char('.'))) {
        if (!current.isMap()) {
            return {};
        }
        current = current[segment];
    }
    return current;
}

const Transform* Value::transform() const {
    if (const auto* t = std::get_if<std::shared_ptr<const Transform>>(&m_data)) {
        return t->get();
    }
    return nullptr;
}

bool operator==(const Value& a, const Value& b) {
    // Different alternatives are never equal, which makes integer 1 and double 1.0 different. It
    // also lets the std::get calls below use the same type on both sides.
    if (a.m_data.index() != b.m_data.index()) {
        return false;
    }
    switch (a.type()) {
    case ValueType::null:
        return true;
    case ValueType::boolean:
        return std::get<bool>(a.m_data) == std::get<bool>(b.m_data);
    case ValueType::integer:
        return std::get<qint64>(a.m_data) == std::get<qint64>(b.m_data);
    case ValueType::real: {
        const double x = std::get<double>(a.m_data);
        const double y = std::get<double>(b.m_data);
        if (std::isnan(x) || std::isnan(y)) {
            return std::isnan(x) && std::isnan(y);
        }
        // The sign check separates 0.0 from -0.0, which == alone treats as equal. compareValues
        // still orders the two as equal.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case ValueType::timestamp:
        return std::get<Timestamp>(a.m_data) == std::get<Timestamp>(b.m_data);
    case ValueType::string:
        return std::get<QString>(a.m_data) == std::get<QString>(b.m_data);
    case ValueType::bytes:
        return std::get<QByteArray>(a.m_data) == std::get<QByteArray>(b.m_data);
    case ValueType::array: {
        const auto& x = std::get<std::shared_ptr<const Array>>(a.m_data);
        const auto& y = std::get<std::shared_ptr<const Array>>(b.m_data);
        // Values sharing one array match by pointer at once; otherwise the elements are compared
        // with this same operator.
        return x == y || *x == *y;
    }
    case ValueType::map: {
        const auto& x = std::get<std::shared_ptr<const Map>>(a.m_data);
        const auto& y = std::get<std::shared_ptr<const Map>>(b.m_data);
        return x == y || *x == *y;
    }
    case ValueType::transform: {
        const Transform* x = a.transform();
        const Transform* y = b.transform();
        return x->kind == y->kind && x->operand == y->operand && x->elements == y->elements;
    }
    }
    return false;
}

static QString quoted(const QString& s) {
    QString out = s;
    // Backslashes must be doubled before quotes are escaped. In the other order, the backslash
    // added in front of a quote would be doubled as well.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString Value::debugString() const {
    switch (type()) {
    case ValueType::null:
        return QStringLiteral("null");
    case ValueType::boolean:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueType::integer:
        return QString::number(toInt());
    case ValueType::real: {
        const double d = toDouble();
        if (std::isnan(d)) {
            return QStringLiteral("NaN");
        }
        // 17 significant digits are enough to tell any two different doubles apart.
        QString s = QString::number(d, 'g', 17);
        // Keeps a double recognisable beside an integer: 1.0 formats as "1" and becomes "1.0".
        // Text with an exponent is left alone, and the check for 'n' keeps "inf" from getting a
        // suffix.
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) &&
            !s.contains(QLatin1Char('n'))) {
            s += QStringLiteral(".0");
        }
        return s;
    }
    case ValueType::timestamp: {
        const Timestamp t = toTimestamp();
        // Nanos are padded to nine digits so they read as a decimal fraction: 5 seconds and
        // 1'000'000 nanos give timestamp(5.001000000).
        return QStringLiteral("timestamp(%1.%2)")
            .arg(t.seconds)
            .arg(t.nanos, 9, 10, QLatin1Char('0'));
    }
    case ValueType::string:
        return quoted(toString());
    case ValueType::bytes:
        return QStringLiteral("bytes(%1)").arg(QString::fromLatin1(toBytes().toHex()));
    case ValueType::array: {
        QStringList parts;
        for (const Value& v : *std::get<std::shared_ptr<const Array>>(m_data)) {
            parts.append(v.debugString());
        }
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case ValueType::map: {
        QStringList parts;
        const Map& m = *std::get<std::shared_ptr<const Map>>(m_data);
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            parts.append(it.key() + QStringLiteral(": ") + it.value().debugString());
        }
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case ValueType::transform: {
        const Transform* t = transform();
        switch (t->kind) {
        case TransformKind::serverTimestamp:
            return QStringLiteral("FieldValue.serverTimestamp()");
        case TransformKind::increment:
            return QStringLiteral("FieldValue.increment(%1)").arg(t->operand.debugString());
        case TransformKind::deleteField:
            return QStringLiteral("FieldValue.delete()");
        case TransformKind::arrayUnion:
            return QStringLiteral("FieldValue.arrayUnion(%1)")
                .arg(Value(t->elements).debugString());
        case TransformKind::arrayRemove:
            return QStringLiteral("FieldValue.arrayRemove(%1)")
                .arg(Value(t->elements).debugString());
        }
    }
    }
    return {};
}

// ---- FieldValue ----

Value Value::fromTransform(Transform t) {
    Value v;
    v.m_data = std::make_shared<const Transform>(std::move(t));
    return v;
}

Value FieldValue::serverTimestamp() {
    return Value::fromTransform(Transform{TransformKind::serverTimestamp, {}, {}});
}
// The integer and double overloads keep the operand's type, so increment(1) and increment(1.0)
// make transforms that are not equal.
Value FieldValue::increment(qint64 by) {
    return Value::fromTransform(Transform{TransformKind::increment, Value(by), {}});
}
Value FieldValue::increment(double by) {
    return Value::fromTransform(Transform{TransformKind::increment, Value(by), {}});
}
Value FieldValue::deleteField() {
    return Value::fromTransform(Transform{TransformKind::deleteField, {}, {}});
}
Value FieldValue::arrayUnion(const Array& elements) {
    return Value::fromTransform(Transform{TransformKind::arrayUnion, {}, elements});
}
Value FieldValue::arrayRemove(const Array& elements) {
    return Value::fromTransform(Transform{TransformKind::arrayRemove, {}, elements});
}

// ---- Ordering ----

int typeOrder(const Value& value) {
    switch (value.type()) {
    case ValueType::null:
        return 0;
    case ValueType::boolean:
        return 1;
    // The shared rank sends a mixed integer and double pair on to compareNumbers instead of being
    // decided by type.
    case ValueType::integer:
    case ValueType::real:
        return 2;
    case ValueType::timestamp:
        return 3;
    case ValueType::string:
        return 4;
    case ValueType::bytes:
        return 5;
    case ValueType::array:
        return 6;
    case ValueType::map:
        return 7;
    case ValueType::transform:
        return 8;
    }
    return 8;
}

int compareStrings(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t cx = x[i].unicode();
        const char16_t cy = y[i].unicode();
        if (cx == cy) {
            continue;
        }
        // UTF-16 code units order like code points except that surrogates (0xD800-0xDFFF,
        // code points above 0xFFFF) must sort after 0xE000-0xFFFF.
        const bool sx = cx >= 0xD800 && cx <= 0xDFFF;
        const bool sy = cy >= 0xD800 && cy <= 0xDFFF;
        // Example: U+FF01 is the unit 0xFF01, while U+1F600 starts with 0xD83D. Plain unit order
        // would put the second first; here its surrogate makes it sort after. When both units are
        // surrogates, or neither is, unit order already matches code point order.
        if (sx != sy) {
            return sx ? 1 : -1;
        }
        return cx < cy ? -1 : 1;
    }
    // One string is a prefix of the other, or they are equal; the shorter sorts first.
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

static int compareIntDouble(qint64 i, double d) {
    // d is not NaN here. Exact comparison without losing precision of large integers.
    if (d >= 9.2233720368547758e18) {
        return -1;
    }
    // Strictly less, because -2^63 itself fits in qint64 and can go through the cast below.
    // Together with the upper check this keeps the cast in range, infinities included.
    if (d < -9.2233720368547758e18) {
        return 1;
    }
    // Comparing with the floor keeps the integer exact, and the last line accounts for the lost
    // fraction. For i = -3 and d = -2.5 the floor is -3, equal to i, but it lies below d, so the
    // result is -1.
    const double fl = std::floor(d);
    const qint64 di = static_cast<qint64>(fl);
    if (i < di) {
        return -1;
    }
    if (i > di) {
        return 1;
    }
    return fl < d ? -1 : 0;
}

static int compareNumbers(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) {
        const qint64 x = a.toInt();
        const qint64 y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isDouble() && b.isDouble()) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        if (std::isnan(x) || std::isnan(y)) {
            // NaN sorts before every other number and equal to itself. Plain < and > would report
            // it equal to everything and break the total order.
            return std::isnan(x) ? (std::isnan(y) ? 0 : -1) : 1;
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isInt()) {
        const double d = b.toDouble();
        if (std::isnan(d)) {
            return 1;
        }
        return compareIntDouble(a.toInt(), d);
    }
    const double d = a.toDouble();
    if (std::isnan(d)) {
        return -1;
    }
    // The arguments are swapped, so the sign is flipped. For a = 2.5 and b = 2,
    // compareIntDouble(2, 2.5) is -1, and the result is 1.
    return -compareIntDouble(b.toInt(), d);
}

// Returns -1, 0 or 1. A result of 0 does not imply operator==: 1 and 1.0 tie here, as do
// timestamps that differ only below a microsecond, and any two transforms.
int compareValues(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) {
        // The most common case, without the general dispatch below.
        const qint64 x = a.toInt();
        const qint64 y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int ta = typeOrder(a);
    const int tb = typeOrder(b);
    if (ta != tb) {
        return ta < tb ? -1 : 1;
    }
    switch (a.type()) {
    case ValueType::null:
        return 0;
    case ValueType::boolean:
        return a.toBool() == b.toBool() ? 0 : (a.toBool() ? 1 : -1);
    case ValueType::integer:
    case ValueType::real:
        return compareNumbers(a, b);
    case ValueType::timestamp: {
        // Timestamps keep microseconds: finer parts do not count.
        Timestamp x = a.toTimestamp();
        Timestamp y = b.toTimestamp();
        // Cuts to whole microseconds: nanos 1200 and 1900 both become 1000 and tie. Only the local
        // copies change.
        x.nanos -= x.nanos % 1000;
        y.nanos -= y.nanos % 1000;
        const auto c = x <=> y;
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ValueType::string:
        return compareStrings(a.toString(), b.toString());
    case ValueType::bytes: {
        const QByteArray x = a.toBytes();
        const QByteArray y = b.toBytes();
        // memcmp compares bytes as unsigned values, so 0x80 sorts after 0x7F. Only the common
        // length is compared, and a tie is then settled by size.
        const int c = std::memcmp(x.constData(), y.constData(),
                                  static_cast<size_t>(std::min(x.size(), y.size())));
        if (c != 0) {
            return c < 0 ? -1 : 1;
        }
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    case ValueType::array: {
        const Array x = a.toArray();
        const Array y = b.toArray();
        const qsizetype n = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i) {
            // The first differing element decides, whatever the lengths: [2] sorts after [1, 9].
            // Length matters only when one array is a prefix of the other, so [1] sorts before [1,
            // 0].
            if (const int c = compareValues(x[i], y[i]); c != 0) {
                return c;
            }
        }
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    case ValueType::map: {
        const Map x = a.toMap();
        const Map y = b.toMap();
        // Keys in code point order, then values, entry by entry.
        QStringList kx = x.keys();
        QStringList ky = y.keys();
        auto byCodePoint = [](const QString& l, const QString& r) {
            return compareStrings(l, r) < 0;
        };
        // QMap yields its keys in QString order, which goes by UTF-16 unit and differs from code
        // point order for surrogates, so both key lists are sorted again.
        std::sort(kx.begin(), kx.end(), byCodePoint);
        std::sort(ky.begin(), ky.end(), byCodePoint);
        const qsizetype n = std::min(kx.size(), ky.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (const int c = compareStrings(kx[i], ky[i]); c != 0) {
                return c;
            }
            // The keys at this position are equal, so their values decide before any later key is
            // looked at. {a: 2} sorts after {a: 1, b: 0} on the value of a, while {a: 1, b: 9}
            // sorts before {a: 1, c: 0} on the second key.
            if (const int c = compareValues(x.value(kx[i]), y.value(ky[i])); c != 0) {
                return c;
            }
        }
        return kx.size() == ky.size() ? 0 : (kx.size() < ky.size() ? -1 : 1);
    }
    case ValueType::transform:
        return 0;
    }
    return 0;
}

} // namespace velmora::docstore
