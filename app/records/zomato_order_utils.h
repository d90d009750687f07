#pragma once

#include "platform/docstore/value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// How a delivery-platform (Zomato) order is recognised and how its status is read. Every
// reader goes through normalizeStatus, so stray spellings read alike everywhere.
class ZomatoOrderUtils {
public:
    static inline const QString kSource = QStringLiteral("ZOMATO");
    static inline const QString kStatusPending = QStringLiteral("Pending");
    static inline const QString kStatusPreparing = QStringLiteral("Preparing");
    static inline const QString kStatusReady = QStringLiteral("Ready");
    static inline const QString kStatusCompleted = QStringLiteral("Completed");
    // In this order; only "Pending" is ever written.
    static const QStringList& statuses();

    // The name, trimmed and lower-cased, starts with "zomato".
    static bool isZomatoOrderName(const QString& name);
    // The source, trimmed and upper-cased, is "ZOMATO"; an absent source is not.
    static bool isZomatoSource(const std::optional<QString>& source);
    // By the document's "source" when it names the platform, else by its "name".
    static bool isZomatoDoc(const docstore::Map& data);
    // One of the four statuses as written above; anything unknown, blank or absent is
    // "Pending".
    static QString normalizeStatus(const std::optional<QString>& status);
    static bool isCompletedStatus(const std::optional<QString>& status);
};

} // namespace velmora
