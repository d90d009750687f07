/*
 * Builds order documents from docstore maps and stores them for the board screens. Lines made by
 * orderLine are wrapped into one array value by orderLines, and the caller places that in the
 * order map it hands to putOrder, which waits for the write.
 */
#include "tools/screenshots/order_seeding.h"

#include <QDateTime>

namespace velmora::screenshots {

using docstore::Map;
using docstore::Value;

Value minutesAgo(int minutes) {
    // Subtracts whole minutes as seconds: 5 gives -300.
    return Value(
        docstore::Timestamp::fromDateTime(QDateTime::currentDateTime().addSecs(-60 * minutes)));
}

Map orderLine(const char* name, int qty, double price, int round, int sentMinutesAgo, bool served,
              const char* remarks) {
    Map m{{"name", name},
          {"qty", qty},
          {"price", price},
          {"groupIndex", round},
          {"addedAt", minutesAgo(sentMinutesAgo)},
          {"category", "Mains"},
          {"categoryId", "c1"}};
    // The served flag and the remarks are left out when unset, so such lines lack the key
    // altogether.
    if (served) {
        m.insert("isServed", true);
    }
    if (*remarks) {
        m.insert("remarks", remarks);
    }
    return m;
}

Value orderLines(const QList<Map>& lines) {
    docstore::Array values;
    for (const Map& m : lines) {
        values.append(Value(m));
    }
    return Value(values);
}

void putOrder(ScreenshotContext& ctx, const QString& id, Map data, int createdMinutesAgo) {
    // Replaces any createdAt the caller put in; the map is a copy.
    data.insert("createdAt", minutesAgo(createdMinutesAgo));
    ctx.run(docstore::Firestore::instance().doc("restaurants/r1/tables/" + id).set(data));
}

} // namespace velmora::screenshots
