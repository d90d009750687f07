/*
 * Runs SQL over one libpq connection and hands back results that free themselves. Each statement
 * first makes sure the connection is up, then a bad status goes through fail(), so the caller gets
 * either a usable Result or an exception. Parameters travel as text or raw bytes while exec() asks
 * for binary results, which is why integers are sent as digits but read as eight big-endian bytes.
 * m_depth ties transaction() to ensureConnected(): while it is above zero, a lost connection is
 * not reopened.
 */
#include "server/pg_connection.h"

#include <QtEndian>

#include <libpq-fe.h>

#include <stdexcept>
#include <vector>

namespace velmora::server {

PgConnection::Param PgConnection::text(const QString& value) {
    return Param{value.toUtf8(), false, false};
}

PgConnection::Param PgConnection::integer(qint64 value) {
    return Param{QByteArray::number(value), false, false};
}

PgConnection::Param PgConnection::bytes(const QByteArray& value) {
    return Param{value, false, true};
}

PgConnection::Result::Result(pg_result* result)
    : m_result(result) {}

PgConnection::Result::~Result() {
    if (m_result) {
        PQclear(m_result);
    }
}

PgConnection::Result::Result(Result&& other) noexcept
    : m_result(std::exchange(other.m_result, nullptr)) {}

int PgConnection::Result::rows() const {
    return PQntuples(m_result);
}

int PgConnection::Result::affectedRows() const {
    // PQcmdTuples gives an empty string for commands that count no rows, and toInt() turns that
    // into 0.
    return QByteArray(PQcmdTuples(m_result)).toInt();
}

bool PgConnection::Result::isNull(int row, int column) const {
    return PQgetisnull(m_result, row, column) != 0;
}

QString PgConnection::Result::text(int row, int column) const {
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QByteArray PgConnection::Result::bytes(int row, int column) const {
    return QByteArray(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

qint64 PgConnection::Result::integer(int row, int column) const {
    // Any length but 8 gives 0. That covers SQL NULL (length 0) and also a 4-byte int4, so queries
    // cast such columns with ::int8. The bytes 00 00 00 00 00 00 01 02 read as 258.
    if (PQgetlength(m_result, row, column) != 8) {
        return 0;
    }
    return qFromBigEndian<qint64>(PQgetvalue(m_result, row, column));
}

QString PgConnection::describe(const QString& connectionString) {
    QString database;
    QString host;
    // Only settings written in the string have a val; libpq's defaults are not filled in, so the
    // environment is consulted below. A string that does not parse leaves both names to the
    // environment.
    if (PQconninfoOption* options =
            PQconninfoParse(connectionString.toUtf8().constData(), nullptr)) {
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            if (!o->val) {
                continue;
            }
            if (qstrcmp(o->keyword, "dbname") == 0) {
                database = QString::fromUtf8(o->val);
            } else if (qstrcmp(o->keyword, "host") == 0) {
                host = QString::fromUtf8(o->val);
            }
        }
        PQconninfoFree(options);
    }
    if (database.isEmpty()) {
        database = qEnvironmentVariable("PGDATABASE");
    }
    if (host.isEmpty()) {
        host = qEnvironmentVariable("PGHOST");
    }
    QString text = QStringLiteral("PostgreSQL database");
    if (!database.isEmpty()) {
        text += QLatin1Char(' ') + database;
    }
    if (!host.isEmpty()) {
        text += QStringLiteral(" on ") + host;
    }
    return text;
}

PgConnection::PgConnection(const QString& connectionString, ErrorHandler onError)
    : m_connectionString(connectionString.toUtf8())
    , m_onError(std::move(onError)) {
    ensureConnected();
}

PgConnection::~PgConnection() {
    if (m_conn) {
        PQfinish(m_conn);
    }
}

void PgConnection::fail(const QString& message, const QString& sqlState) {
    m_onError(message, sqlState);
    throw std::runtime_error(message.toStdString()); // the handler is expected to throw
}

void PgConnection::ensureConnected() {
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
        return;
    }
    // PQreset opens a new session, where an open transaction would be gone, so inside
    // transaction() it is skipped and the call fails below. PQstatus gives the last known state
    // without asking the server: the statement that meets a dropped link fails, and the next one
    // reconnects.
    if (m_conn && m_depth == 0) {
        PQreset(m_conn); // the server restarted or the link dropped: one new attempt
        if (PQstatus(m_conn) == CONNECTION_OK) {
            return;
        }
    }
    if (!m_conn) {
        m_conn = PQconnectdb(m_connectionString.constData());
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        fail(QStringLiteral("Cannot connect to PostgreSQL: %1").arg(reason));
    }
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
}

PgConnection::Result PgConnection::exec(const char* sql, const QList<Param>& params) {
    ensureConnected();
    // The pointers refer to buffers inside params, which outlive the PQexecParams call. An empty
    // value that is not isNull still has a non-null pointer, so it arrives as an empty value, not
    // as SQL NULL.
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Param& p : params) {
        values.push_back(p.isNull ? nullptr : p.value.constData());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    Result result(PQexecParams(m_conn, sql, static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), 1));
    pg_result* raw = result.handle();
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString state =
            raw ? QString::fromLatin1(PQresultErrorField(raw, PG_DIAG_SQLSTATE)) : QString();
        fail(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), state);
    }
    return result;
}

void PgConnection::execScript(const char* sql) {
    ensureConnected();
    Result result(PQexec(m_conn, sql));
    pg_result* raw = result.handle();
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    }
}

void PgConnection::transaction(const std::function<void()>& fn) {
    // No savepoint is set: a nested fn joins the outer transaction and cannot be undone by itself.
    if (m_depth > 0) {
        fn(); // already inside one
        return;
    }
    execScript("BEGIN");
    ++m_depth;
    try {
        fn();
        --m_depth;
        execScript("COMMIT");
    } catch (...) {
        // Still above zero when fn threw, already lowered when COMMIT did.
        if (m_depth > 0) {
            --m_depth;
        }
        // Sent directly because execScript() would throw on failure and replace the exception
        // being rethrown.
        PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
}

} // namespace velmora::server
