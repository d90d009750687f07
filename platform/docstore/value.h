#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <compare>
#include <concepts>
#include <cstdint>
#include <memory>
#include <variant>

namespace velmora::docstore {

class Value;

// Document fields by name. Iteration is in key order, so encodings and comparisons are
// deterministic.
using Map = QMap<QString, Value>;
using Array = QList<Value>;

// A point in time with nanosecond precision, as the store keeps it.
struct Timestamp {
    qint64 seconds = 0;
    qint32 nanos = 0; // 0 .. 999'999'999

    static Timestamp fromDateTime(const QDateTime& dateTime);
    static Timestamp fromMSecsSinceEpoch(qint64 ms);
    QDateTime toDateTime() const; // local time, millisecond precision
    qint64 toMSecsSinceEpoch() const;

    friend bool operator==(const Timestamp&, const Timestamp&) = default;
    friend std::strong_ordering operator<=>(const Timestamp&, const Timestamp&) = default;
};

enum class ValueType {
    null,
    boolean,
    integer,
    real,
    timestamp,
    string,
    bytes,
    array,
    map,
    // A write-time transform (FieldValue); never stored, never read back.
    transform,
};

enum class TransformKind { serverTimestamp, increment, deleteField, arrayUnion, arrayRemove };

struct Transform;

// One field value. Integers and doubles are distinct types (operator== tells them apart,
// so a change from 1 to 1.0 is a change) but they compare numerically in queries and
// ordering (compareValues(1, 1.0) == 0).
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value)
        : m_data(value) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I value)
        : m_data(static_cast<qint64>(value)) {}
    Value(double value)
        : m_data(value) {}
    Value(float value)
        : m_data(static_cast<double>(value)) {}
    Value(const QString& value)
        : m_data(value) {}
    Value(const char* value)
        : m_data(QString::fromUtf8(value)) {}
    Value(QLatin1String value)
        : m_data(QString(value)) {}
    Value(const QStringList& values);
    Value(const QDateTime& dateTime); // an invalid date-time gives null
    Value(Timestamp timestamp)
        : m_data(timestamp) {}
    Value(const Map& map);
    Value(const Array& array);

    static Value fromBytes(const QByteArray& bytes);

    ValueType type() const;
    bool isNull() const { return type() == ValueType::null; }
    bool isBool() const { return type() == ValueType::boolean; }
    bool isInt() const { return type() == ValueType::integer; }
    bool isDouble() const { return type() == ValueType::real; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isTimestamp() const { return type() == ValueType::timestamp; }
    bool isString() const { return type() == ValueType::string; }
    bool isBytes() const { return type() == ValueType::bytes; }
    bool isArray() const { return type() == ValueType::array; }
    bool isMap() const { return type() == ValueType::map; }
    bool isTransform() const { return type() == ValueType::transform; }

    // Lenient readers: a value of another type gives the default. toInt truncates a double,
    // toDouble widens an integer.
    bool toBool(bool defaultValue = false) const;
    qint64 toInt(qint64 defaultValue = 0) const;
    double toDouble(double defaultValue = 0.0) const;
    QString toString(const QString& defaultValue = {}) const;
    QByteArray toBytes() const;
    Timestamp toTimestamp() const;
    QDateTime toDateTime() const;     // invalid unless a timestamp
    Map toMap() const;                // empty unless a map
    Array toArray() const;            // empty unless an array
    QStringList toStringList() const; // the strings of an array

    // Map member by name (null when missing or not a map).
    Value operator[](const QString& key) const;
    // Nested field by dotted path ("a.b.c"); null when missing.
    Value get(const QString& fieldPath) const;

    const Transform* transform() const;

    // Exact equality: same type and value; NaN equals NaN.
    friend bool operator==(const Value& a, const Value& b);

    // Readable form for messages and tests, e.g. {a: 1, b: [true, "x"]}.
    QString debugString() const;

private:
    friend struct FieldValue;
    static Value fromTransform(Transform transform);
    using Data = std::variant<std::monostate, bool, qint64, double, Timestamp, QString, QByteArray,
                              std::shared_ptr<const Array>, std::shared_ptr<const Map>,
                              std::shared_ptr<const Transform>>;
    Data m_data;
};

struct Transform {
    TransformKind kind;
    Value operand;  // increment: the number
    Array elements; // arrayUnion / arrayRemove
};

// Write-time transforms, placed as values in the map given to set/update.
struct FieldValue {
    static Value serverTimestamp();
    static Value increment(qint64 by);
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, qint64>) static Value increment(I by) {
        return increment(static_cast<qint64>(by));
    }
    static Value increment(double by);
    static Value deleteField();
    static Value arrayUnion(const Array& elements);
    static Value arrayRemove(const Array& elements);
};

// The store's total order of values: null < booleans < numbers (NaN first) < timestamps <
// strings (by code point) < bytes < arrays < maps. Integers and doubles compare by value.
int compareValues(const Value& a, const Value& b);

// Orders strings by Unicode code point (the order of their UTF-8 bytes).
int compareStrings(const QString& a, const QString& b);

// Rank of the type in the order above (numbers share one rank).
int typeOrder(const Value& value);

} // namespace velmora::docstore
