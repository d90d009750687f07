/*
 * Builds order lines and the `items` value that tests store as an order's content.
 */
#include "app/features/orders/testing/tables_test_fixture.h"

namespace velmora::testing {

docstore::Map TablesTestFixture::line(const QString& name, int groupIndex, bool served) {
    docstore::Map m{{QStringLiteral("name"), name},
                    {QStringLiteral("qty"), 1},
                    {QStringLiteral("price"), 100},
                    {QStringLiteral("itemId"), QStringLiteral("id-") + name},
                    {QStringLiteral("groupIndex"), groupIndex}};
    // The field is left out, not stored as false, for an unserved line, so tests can check that an
    // edit adds no isServed to it.
    if (served) {
        m.insert(QStringLiteral("isServed"), true);
    }
    return m;
}

docstore::Value TablesTestFixture::items(const QList<docstore::Map>& lines) {
    docstore::Array values;
    for (const auto& l : lines) {
        values.append(docstore::Value(l));
    }
    return docstore::Value(values);
}

} // namespace velmora::testing
