/*
 * Builds a connection's access context from stored documents and reuses it until the epoch moves
 * on. contextOf compares the slot's epoch with the cache's, and noteCommitted raises the latter,
 * so one increment outdates every slot without visiting them. Restaurant documents are shared
 * between contexts.
 */
#include "server/access_context_cache.h"

#include "platform/docstore/store_error.h"
#include "server/document_host.h"

namespace velmora::server {

using docstore::ResourcePath;
using docstore::StoreError;

namespace {

std::optional<docstore::Map> documentFields(DocumentHost& host, const QString& collection,
                                            const QString& id) {
    try {
        const ResourcePath path = ResourcePath::fromSegments({collection, id});
        if (auto d = host.getDocument(path)) {
            return d->fields;
        }
    } catch (const StoreError&) {
        // An id that is not a valid segment names no document.
    }
    return std::nullopt;
}

} // namespace

AccessContextCache::AccessContextCache(DocumentHost& host)
    : m_host(host) {}

std::optional<docstore::Map> AccessContextCache::restaurantDocument(const QString& id) {
    auto it = m_restaurants.constFind(id);
    // A restaurant without a document is cached too, as nullopt, and is not looked up again until
    // a commit names it.
    if (it != m_restaurants.cend()) {
        return it.value();
    }
    std::optional<docstore::Map> fields = documentFields(m_host, QStringLiteral("restaurants"), id);
    m_restaurants.insert(id, fields);
    return fields;
}

const AccessContext& AccessContextCache::contextOf(Slot& slot, const std::optional<QString>& uid) {
    // The slot does not record its uid, so it must be invalidated when the connection's user
    // changes.
    if (!slot.valid || slot.epoch != m_epoch) {
        AccessContext context;
        if (uid) {
            context.user = AccessUser::fromDocument(
                *uid, documentFields(m_host, QStringLiteral("users"), *uid));
            for (const QString& id : context.user.assignedRestaurantIds) {
                context.restaurants.insert(id, restaurantDocument(id));
            }
        }
        slot.context = std::move(context);
        slot.epoch = m_epoch;
        slot.valid = true;
    }
    return slot.context;
}

bool AccessContextCache::noteCommitted(const QStringList& documentPaths) {
    bool changed = false;
    for (const QString& text : documentPaths) {
        const ResourcePath path = ResourcePath::parse(text);
        // Only top-level documents matter: restaurants/r1 counts, restaurants/r1/tables/t1 does
        // not.
        if (path.size() != 2) {
            continue;
        }
        const QString& collection = path.segments().first();
        if (collection == QLatin1String("users")) {
            changed = true;
        } else if (collection == QLatin1String("restaurants")) {
            changed = true;
            // Drops just this restaurant; rebuilt contexts take the others from the cache. User
            // documents are not cached here, so for them the new epoch suffices.
            m_restaurants.remove(path.lastSegment());
        }
    }
    if (changed) {
        ++m_epoch;
    }
    return changed;
}

} // namespace velmora::server
