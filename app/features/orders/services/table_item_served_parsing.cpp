// The synchronous readers of stored order lines; the revisioned edits are in
// table_item_served.cpp.
#include "app/features/orders/services/table_item_served.h"

#include "app/records/line_values.h"

namespace velmora {

using docstore::Map;
using docstore::Value;

std::optional<Map> TableItemServed::asItemMap(const Value& value) {
    if (value.isMap()) {
        return value.toMap();
    }
    return std::nullopt;
}

QList<Map> TableItemServed::parseItemList(const Value& value) {
    QList<Map> lines;
    if (!value.isArray()) {
        return lines;
    }
    for (const Value& element : value.toArray()) {
        // Elements that are no maps are skipped, so an index into the result can differ from the
        // index in the stored array: map, text, map gives two lines, the second from stored index
        // 2.
        if (auto line = asItemMap(element)) {
            lines.append(std::move(*line));
        }
    }
    return lines;
}

int TableItemServed::parseGroupIndex(const Value& value) {
    // A line without a numeric groupIndex therefore belongs to round 0.
    return static_cast<int>(line_values::truncatedNumber(value).value_or(0));
}

bool TableItemServed::isServed(const Value& item) {
    const auto line = asItemMap(item);
    return line && isServed(*line);
}

bool TableItemServed::isServed(const Map& item) {
    // Comparing with a boolean value instead of converting makes a missing field count as not
    // served.
    return item.value(QStringLiteral("isServed")) == Value(true);
}

} // namespace velmora
