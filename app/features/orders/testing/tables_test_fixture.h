#pragma once

// A real embedded store on a temporary file with the core's registrations, and helpers to put
// open orders into the restaurant's `tables` (restaurants/default/tables: no profile is loaded).

#include "app/core/testing/core_test_environment.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora::testing {

class TablesTestFixture : public ::testing::Test {
protected:
    static constexpr auto kTablesPath = "restaurants/default/tables";

    docstore::CollectionReference tables() const {
        return m_env.db().collection(QLatin1String(kTablesPath));
    }
    QString tablePath(const QString& id) const { return QLatin1String(kTablesPath) + u'/' + id; }
    // Stores an order document under the given id.
    void putOrder(const QString& id, const docstore::Map& data) {
        m_env.setDoc(tablePath(id), data);
    }
    docstore::Map order(const QString& id) { return m_env.getDoc(tablePath(id)); }
    QList<docstore::Map> lines(const QString& id) {
        QList<docstore::Map> result;
        for (const docstore::Value& v : order(id).value(QStringLiteral("items")).toArray()) {
            result.append(v.toMap());
        }
        return result;
    }

    // A stored line with the given round; itemId is "id-" + name.
    static docstore::Map line(const QString& name, int groupIndex, bool served = false);
    static docstore::Value items(const QList<docstore::Map>& lines);

    CoreTestEnvironment m_env;
    TablesRepository m_repository;
};

} // namespace velmora::testing
