#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

namespace velmora::docstore {

// A slash-separated path of a collection (odd number of segments) or a document (even).
// Segments are never empty and never hold "/". The empty path is the database root.
class ResourcePath {
public:
    ResourcePath() = default;

    // Throws StoreError(invalidArgument) for an empty segment ("a//b", leading or trailing
    // "/") or a segment of only "." or "..".
    static ResourcePath parse(const QString& path);
    static ResourcePath fromSegments(QStringList segments); // validated as above

    ResourcePath child(const QString& segment) const;       // validated segment
    ResourcePath child(const ResourcePath& relative) const; // appends all segments
    ResourcePath parent() const;                            // root stays root

    bool isRoot() const { return m_segments.isEmpty(); }
    bool isDocument() const { return !m_segments.isEmpty() && m_segments.size() % 2 == 0; }
    bool isCollection() const { return m_segments.size() % 2 == 1; }
    qsizetype size() const { return m_segments.size(); }
    const QStringList& segments() const { return m_segments; }
    QString lastSegment() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    bool isPrefixOf(const ResourcePath& other) const;

    const QString& toString() const { return m_string; }

    friend bool operator==(const ResourcePath& a, const ResourcePath& b) {
        return a.m_string == b.m_string;
    }
    // Segment by segment, each by code point; a prefix sorts first.
    friend int comparePaths(const ResourcePath& a, const ResourcePath& b);

private:
    QStringList m_segments;
    QString m_string;
};

inline size_t qHash(const ResourcePath& path, size_t seed = 0) {
    return ::qHash(path.toString(), seed);
}

// A field inside a document: "a.b.c" names field c of map b of map a. The special path
// "__name__" stands for the document's own path (documentId in queries).
class FieldPath {
public:
    FieldPath() = default;

    // Throws StoreError(invalidArgument) for an empty path or an empty segment ("a..b").
    static FieldPath parse(const QString& dotted);
    static FieldPath fromSegments(QStringList segments); // segments taken literally
    static FieldPath documentId();

    bool isDocumentId() const;
    bool isEmpty() const { return m_segments.isEmpty(); }
    const QStringList& segments() const { return m_segments; }
    QString toString() const { return m_segments.join(QLatin1Char('.')); }
    bool isPrefixOf(const FieldPath& other) const;

    friend bool operator==(const FieldPath& a, const FieldPath& b) = default;
    friend bool operator<(const FieldPath& a, const FieldPath& b);

private:
    QStringList m_segments;
};

} // namespace velmora::docstore
