#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace velmora::server {

// One libpq connection. Every value goes in as a bound parameter (text or binary), never
// spliced into SQL; results come back in binary form. Failures call the error handler given
// at construction, which throws the caller's error type.
class PgConnection {
public:
    using ErrorHandler = std::function<void(const QString& message, const QString& sqlState)>;

    struct Param {
        QByteArray value;
        bool isNull = false;
        bool binary = false;
    };
    static Param text(const QString& value);
    static Param integer(qint64 value);
    static Param bytes(const QByteArray& value);

    class Result {
    public:
        explicit Result(pg_result* result);
        ~Result();
        Result(Result&& other) noexcept;
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;

        int rows() const;
        bool isNull(int row, int column) const;
        QString text(int row, int column) const;
        QByteArray bytes(int row, int column) const;
        qint64 integer(int row, int column) const; // a bigint column
        int affectedRows() const;
        pg_result* handle() const { return m_result; }

    private:
        pg_result* m_result;
    };

    // The database a connection string names, for messages: "PostgreSQL database velmora on
    // db.example" (its password and other settings are left out).
    static QString describe(const QString& connectionString);

    PgConnection(const QString& connectionString, ErrorHandler onError);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement with parameters ($1, $2, ...).
    Result exec(const char* sql, const QList<Param>& params = {});
    // Runs SQL without parameters (may hold several statements: schema, BEGIN, COMMIT).
    void execScript(const char* sql);
    // Runs fn between BEGIN and COMMIT; rolls back when it throws.
    void transaction(const std::function<void()>& fn);

private:
    void ensureConnected();
    [[noreturn]] void fail(const QString& message, const QString& sqlState = {});

    QByteArray m_connectionString;
    ErrorHandler m_onError;
    pg_conn* m_conn = nullptr;
    int m_depth = 0;
};

} // namespace velmora::server
