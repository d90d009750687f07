#pragma once

#include <QString>

namespace velmora::server::testing {

// A database of its own on the PostgreSQL server that VELMORA_TEST_POSTGRES names (a libpq
// connection string), created with a random name and dropped again, so tests running side by
// side never meet.
class TemporaryPostgresDatabase {
public:
    TemporaryPostgresDatabase();
    ~TemporaryPostgresDatabase();
    TemporaryPostgresDatabase(const TemporaryPostgresDatabase&) = delete;
    TemporaryPostgresDatabase& operator=(const TemporaryPostgresDatabase&) = delete;

    // Whether VELMORA_TEST_POSTGRES is set.
    static bool configured();
    static QString serverConnectionString();

    const QString& name() const { return m_name; }
    // The connection string of the new database.
    QString connectionString() const;

private:
    QString m_name;
};

} // namespace velmora::server::testing
