#pragma once

#include "server/access_rules.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace velmora::server {

class DocumentHost;

// The access context of each signed-in connection, built from the user's `users` document and
// the restaurants assigned to it, and kept until a commit touches a `users` or `restaurants`
// document (then every context is built again on its next use).
class AccessContextCache {
public:
    // One connection's context.
    struct Slot {
        AccessContext context;
        quint64 epoch = 0;
        bool valid = false;
        void invalidate() { valid = false; }
    };

    explicit AccessContextCache(DocumentHost& host);

    // The context of the user `uid` (nullopt: nobody signed in), up to date.
    const AccessContext& contextOf(Slot& slot, const std::optional<QString>& uid);

    // After a commit that wrote these document paths: true when an access context may have
    // changed (every slot is then out of date).
    bool noteCommitted(const QStringList& documentPaths);

private:
    std::optional<docstore::Map> restaurantDocument(const QString& id);

    DocumentHost& m_host;
    quint64 m_epoch = 1;
    QHash<QString, std::optional<docstore::Map>> m_restaurants;
};

} // namespace velmora::server
