#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::docstore {

// A thin owner of one SQLite connection with cached prepared statements. Every value goes
// in through bind(); no text is ever spliced into SQL. Errors go to the error handler, which
// throws (by default a StoreError). Statements are cached by the address of their SQL text:
// pass string literals or other text that lives as long as the connection.
class SqliteDatabase {
public:
    // Throws the error of the library using the connection; never returns. `code` is the
    // SQLite result code, `message` names the failure.
    using ErrorHandler = std::function<void(int code, const QString& message)>;

    class Statement {
    public:
        Statement(SqliteDatabase& db, sqlite3_stmt* stmt, bool* inUse);
        ~Statement(); // resets the statement for its next use
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        Statement& bind(int index, const QString& text);
        Statement& bind(int index, qint64 number);
        Statement& bindBlob(int index, const QByteArray& blob);
        Statement& bindNull(int index);
        // Text as UTF-8 bytes, stored as TEXT.
        Statement& bindUtf8(int index, const QByteArray& utf8);

        bool step(); // true while a row is available
        void run();  // steps to the end
        // Steps to the end; false (instead of an error) on a constraint violation.
        bool runAllowingConstraint();

        bool isNull(int column) const;
        qint64 integer(int column) const;
        QString text(int column) const;
        QByteArray blob(int column) const;
        QByteArray utf8(int column) const; // a text column as its bytes

    private:
        SqliteDatabase& m_db;
        sqlite3_stmt* m_stmt;
        bool* m_inUse;
    };

    // A transaction, rolled back when it goes out of scope without commit(). A rollback that
    // fails then never replaces the error that is on its way.
    class Transaction {
    public:
        enum class Mode { deferred, immediate };
        explicit Transaction(SqliteDatabase& db, Mode mode = Mode::deferred);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        SqliteDatabase& m_db;
        bool m_open = true;
    };

    SqliteDatabase() = default;
    explicit SqliteDatabase(ErrorHandler onError)
        : m_onError(std::move(onError)) {}
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Creates the file when missing. Failing to open throws StoreError(unavailable) through
    // the default handler, or calls the error handler.
    void open(const QString& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }

    // Calls afterCommit right after each commit of this connection is in the write-ahead log
    // (durable and visible to other connections), before the log is checkpointed: the
    // checkpoint SQLite would run itself then runs after it. Without a write-ahead log it is
    // never called.
    void setWalCommitHook(std::function<void()> afterCommit);

    // Runs fixed SQL without parameters (schema, pragmas, BEGIN/COMMIT).
    void exec(const char* sql);
    Statement prepare(const char* sql);
    qint64 queryInteger(const char* sql); // first column of the first row, 0 when none

    [[noreturn]] void fail(int rc, const QString& what) const;

private:
    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false; // a Statement holds it (it is never handed out twice at once)
    };

    static int walHook(void* self, sqlite3* db, const char* name, int frames);

    sqlite3* m_db = nullptr;
    QString m_path;
    ErrorHandler m_onError;
    std::function<void()> m_afterWalCommit;
    QHash<const char*, Cached*> m_statements;
};

} // namespace velmora::docstore
