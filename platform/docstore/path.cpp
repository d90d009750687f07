/*
 * Builds, extends and compares slash-separated resource paths and dotted field paths. Text or
 * segments from outside are checked on entry and rejected with a StoreError, so the joining,
 * parent and comparison code works on valid segments without checking again. A ResourcePath holds
 * its segment list and the joined string side by side, and each function that builds one must keep
 * the two in step: equality and hashing read the string, while prefix tests and ordering read the
 * segments. A FieldPath holds segments alone.
 */
#include "platform/docstore/path.h"

#include "platform/docstore/store_error.h"
#include "platform/docstore/value.h"

namespace velmora::docstore {

namespace {

// Takes the whole path only to quote it in messages. The slash test matters for fromSegments() and
// child(), since parse() has already split on "/". Only exact "." and ".." are refused, so "..."
// passes.
void checkSegment(const QString& segment, const QString& whole) {
    if (segment.isEmpty()) {
        throw StoreError(
            StoreErrorCode::invalidArgument,
            QStringLiteral("Invalid path \"%1\": a path segment must not be empty.").arg(whole));
    }
    if (segment.contains(QLatin1Char('/'))) {
        throw StoreError(
            StoreErrorCode::invalidArgument,
            QStringLiteral("Invalid path segment \"%1\": it must not contain \"/\".").arg(segment));
    }
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
        throw StoreError(
            StoreErrorCode::invalidArgument,
            QStringLiteral("Invalid path \"%1\": \"%2\" is not a valid id.").arg(whole, segment));
    }
}

} // namespace

ResourcePath ResourcePath::parse(const QString& path) {
    if (path.isEmpty()) {
        throw StoreError(StoreErrorCode::invalidArgument,
                         QStringLiteral("Invalid path: a path must not be empty."));
    }
    // The split keeps empty parts, so "a//b" yields "a", "", "b" and the check below rejects it.
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& s : segments) {
        checkSegment(s, path);
    }
    ResourcePath p;
    p.m_segments = segments;
    p.m_string = path;
    return p;
}

// Unlike parse(), accepts an empty list and returns the root.
ResourcePath ResourcePath::fromSegments(QStringList segments) {
    const QString whole = segments.join(QLatin1Char('/'));
    for (const QString& s : segments) {
        checkSegment(s, whole);
    }
    ResourcePath p;
    p.m_segments = std::move(segments);
    p.m_string = whole;
    return p;
}

ResourcePath ResourcePath::child(const QString& segment) const {
    // At the root no slash is put in front, or the string would no longer match the joined
    // segments.
    const QString whole = m_string.isEmpty() ? segment : m_string + QLatin1Char('/') + segment;
    checkSegment(segment, whole);
    ResourcePath p;
    p.m_segments = m_segments;
    p.m_segments.append(segment);
    p.m_string = whole;
    return p;
}

ResourcePath ResourcePath::child(const ResourcePath& relative) const {
    if (relative.isRoot()) {
        return *this;
    }
    if (isRoot()) {
        return relative;
    }
    // Both sides were validated when built, and neither is the root here, so one slash joins them:
    // "a/b" and "c/d" give "a/b/c/d".
    ResourcePath p;
    p.m_segments = m_segments + relative.m_segments;
    p.m_string = m_string + QLatin1Char('/') + relative.m_string;
    return p;
}

ResourcePath ResourcePath::parent() const {
    if (m_segments.isEmpty()) {
        return {};
    }
    ResourcePath p;
    p.m_segments = m_segments.mid(0, m_segments.size() - 1);
    p.m_string = p.m_segments.join(QLatin1Char('/'));
    return p;
}

// Compares whole segments, so "a/b" is a prefix of "a/b/c" but not of "a/bc". A path is a prefix
// of itself, and the root of every path.
bool ResourcePath::isPrefixOf(const ResourcePath& other) const {
    if (m_segments.size() > other.m_segments.size()) {
        return false;
    }
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i] != other.m_segments[i]) {
            return false;
        }
    }
    return true;
}

// Ordering by the joined strings would differ: "-" sorts before "/", which would put "a-b" ahead
// of "a/b". By segments, "a" comes before "a-b", so "a/b" is first.
int comparePaths(const ResourcePath& a, const ResourcePath& b) {
    const qsizetype n = std::min(a.m_segments.size(), b.m_segments.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareStrings(a.m_segments[i], b.m_segments[i]); c != 0) {
            return c;
        }
    }
    if (a.m_segments.size() == b.m_segments.size()) {
        return 0;
    }
    return a.m_segments.size() < b.m_segments.size() ? -1 : 1;
}

// ---- FieldPath ----

static const QString kDocumentIdField = QStringLiteral("__name__");

FieldPath FieldPath::parse(const QString& dotted) {
    if (dotted.isEmpty()) {
        throw StoreError(StoreErrorCode::invalidArgument,
                         QStringLiteral("Invalid field path: a field path must not be empty."));
    }
    // Each dot separates, so a field whose own name holds a dot can only be built with
    // fromSegments().
    const QStringList segments = dotted.split(QLatin1Char('.'));
    for (const QString& s : segments) {
        if (s.isEmpty()) {
            throw StoreError(
                StoreErrorCode::invalidArgument,
                QStringLiteral("Invalid field path \"%1\": a field name must not be empty.")
                    .arg(dotted));
        }
    }
    FieldPath f;
    f.m_segments = segments;
    return f;
}

// The single segment "a.b" stays one field here, although its toString() equals that of the
// two-segment path "a", "b". The text form therefore can't always be parsed back to the same path.
FieldPath FieldPath::fromSegments(QStringList segments) {
    if (segments.isEmpty()) {
        throw StoreError(StoreErrorCode::invalidArgument,
                         QStringLiteral("Invalid field path: a field path must not be empty."));
    }
    for (const QString& s : segments) {
        if (s.isEmpty()) {
            throw StoreError(StoreErrorCode::invalidArgument,
                             QStringLiteral("Invalid field path: a field name must not be empty."));
        }
    }
    FieldPath f;
    f.m_segments = std::move(segments);
    return f;
}

FieldPath FieldPath::documentId() {
    FieldPath f;
    f.m_segments = QStringList{kDocumentIdField};
    return f;
}

// Parsing "__name__" gives the same result as documentId(), but "__name__.x" is an ordinary path.
bool FieldPath::isDocumentId() const {
    return m_segments.size() == 1 && m_segments.first() == kDocumentIdField;
}

bool FieldPath::isPrefixOf(const FieldPath& other) const {
    if (m_segments.size() > other.m_segments.size()) {
        return false;
    }
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i] != other.m_segments[i]) {
            return false;
        }
    }
    return true;
}

// The first differing segment decides, else the shorter path sorts first: "a", "a.b", "b". Equal
// paths give false both ways, as sorted containers require.
bool operator<(const FieldPath& a, const FieldPath& b) {
    const qsizetype n = std::min(a.m_segments.size(), b.m_segments.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareStrings(a.m_segments[i], b.m_segments[i]); c != 0) {
            return c < 0;
        }
    }
    return a.m_segments.size() < b.m_segments.size();
}

} // namespace velmora::docstore
