/*
 * Ties a PostgreSQL database to the lifetime of one object: the constructor creates it under a
 * random name and the destructor drops it. Both statements run over short-lived connections made
 * from the base connection string, while tests connect with that string plus the new name.
 */
#include "server/testing/postgres_database.h"

#include "platform/docstore/docstore.h"
#include "server/pg_connection.h"

#include <stdexcept>

namespace velmora::server::testing {

namespace {

PgConnection adminConnection() {
    return PgConnection(TemporaryPostgresDatabase::serverConnectionString(),
                        [](const QString& message, const QString&) {
                            throw std::runtime_error(message.toStdString());
                        });
}

} // namespace

bool TemporaryPostgresDatabase::configured() {
    return !serverConnectionString().isEmpty();
}

QString TemporaryPostgresDatabase::serverConnectionString() {
    return qEnvironmentVariable("VELMORA_TEST_POSTGRES");
}

// Lower case, because PostgreSQL folds unquoted names to lower case while a dbname in a connection
// string is matched as written.
TemporaryPostgresDatabase::TemporaryPostgresDatabase()
    : m_name(QStringLiteral("velmora_test_") + docstore::generateDocumentId().toLower()) {
    // The name is ours (letters and digits only), so it can stand in the statement.
    adminConnection().execScript(("CREATE DATABASE " + m_name).toUtf8().constData());
}

TemporaryPostgresDatabase::~TemporaryPostgresDatabase() {
    // An exception must not leave a destructor, so a failed drop is swallowed and the database
    // stays behind.
    try {
        // FORCE ends sessions that are still connected; without it PostgreSQL refuses to drop a
        // database in use.
        adminConnection().execScript(
            ("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)").toUtf8().constData());
    } catch (...) {
    }
}

QString TemporaryPostgresDatabase::connectionString() const {
    // The base string has to be in libpq's keyword=value form. A later dbname wins over an earlier
    // one, so it may already name a database.
    return serverConnectionString() + QStringLiteral(" dbname=") + m_name;
}

} // namespace velmora::server::testing
