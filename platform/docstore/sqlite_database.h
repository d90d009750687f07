#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::docstore {

// A thin owner of one SQLite connection with cached prepared statements. Every value goes
// in through bind(); no text is ever spliced into SQL. Errors throw StoreError.
class SqliteDatabase {
public:
    class Statement {
    public:
        Statement(SqliteDatabase& db, sqlite3_stmt* stmt);
        ~Statement(); // resets the statement for its next use
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        Statement& bind(int index, const QString& text);
        Statement& bind(int index, qint64 number);
        Statement& bindBlob(int index, const QByteArray& blob);
        Statement& bindNull(int index);

        bool step(); // true while a row is available
        void run();  // steps to the end

        bool isNull(int column) const;
        qint64 integer(int column) const;
        QString text(int column) const;
        QByteArray blob(int column) const;

    private:
        SqliteDatabase& m_db;
        sqlite3_stmt* m_stmt;
    };

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void open(const QString& path); // creates the file when missing
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }

    // Runs fixed SQL without parameters (schema, pragmas, BEGIN/COMMIT).
    void exec(const char* sql);
    Statement prepare(const char* sql);
    qint64 queryInteger(const char* sql); // first column of the first row, 0 when none

    [[noreturn]] void fail(int rc, const QString& what) const;

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    QHash<const char*, sqlite3_stmt*> m_statements;
};

} // namespace velmora::docstore
