#pragma once

#include "platform/docstore/docstore.h"
#include "tools/screenshots/screenshot_registry.h"

#include <QList>
#include <QString>

namespace velmora::screenshots {

// Open orders for the board screens, stored under restaurants/r1/tables.

// The time that many minutes ago.
docstore::Value minutesAgo(int minutes);

// A line of category "Mains" sent `sentMinutesAgo` minutes ago in the given round.
docstore::Map orderLine(const char* name, int qty, double price, int round, int sentMinutesAgo,
                        bool served = false, const char* remarks = "");
docstore::Value orderLines(const QList<docstore::Map>& lines);

// Stores the order under `id`, created that many minutes ago.
void putOrder(ScreenshotContext& ctx, const QString& id, docstore::Map data, int createdMinutesAgo);

} // namespace velmora::screenshots
