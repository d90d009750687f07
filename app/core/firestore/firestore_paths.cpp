/*
 * Builds references into the document store, choosing between the two layouts at each scoped call.
 * scoped asks the session which layout applies; scopedDoc and scopedSubCollection build on it and
 * so follow the same choice. Document ids go through docById in either layout.
 */
#include "app/core/firestore/firestore_paths.h"

#include "app/core/services/restaurant_session.h"
#include "platform/ui/service_registry.h"

namespace velmora {

using docstore::CollectionReference;
using docstore::DocumentReference;
using docstore::Firestore;

namespace {

// Looked up anew on each call, so the session must be registered before a scoped path is built.
RestaurantSession& session() {
    return ui::Registry::find<RestaurantSession>();
}

// One path segment: an id holding "/" would reach into another document.
DocumentReference docById(const CollectionReference& collection, const QString& id) {
    // With "a/b" as the id, the path would gain an extra segment; the check stops that before the
    // store sees it. An empty id passes this check.
    if (id.contains(QLatin1Char('/'))) {
        throw docstore::StoreError(
            docstore::StoreErrorCode::invalidArgument,
            QStringLiteral("Invalid document id \"%1\" in %2.").arg(id, collection.path()));
    }
    return collection.doc(id);
}

CollectionReference scopedRestaurantCollection(const QString& name) {
    const QString id = session().scopedRestaurantId();
    return docById(Firestore::instance().collection(QLatin1String(FirestorePaths::kRestaurants)),
                   id)
        .collection(name);
}

} // namespace

CollectionReference FirestorePaths::legacy(const QString& name) {
    return Firestore::instance().collection(name);
}

CollectionReference FirestorePaths::scoped(const QString& name) {
    // The legacy branch returns before the restaurant id is read, so it works without one.
    if (session().useLegacyPaths) {
        return legacy(name);
    }
    return scopedRestaurantCollection(name);
}

DocumentReference FirestorePaths::scopedDoc(const QString& name, const QString& id) {
    return docById(scoped(name), id);
}

// For the category "c1" this gives menus/c1/items, below the restaurant's document when the legacy
// layout is off.
CollectionReference FirestorePaths::scopedSubCollection(const QString& categoryId) {
    return docById(scoped(QStringLiteral("menus")), categoryId).collection(QStringLiteral("items"));
}

CollectionReference FirestorePaths::restaurants() {
    return Firestore::instance().collection(QLatin1String(kRestaurants));
}

DocumentReference FirestorePaths::restaurant(const QString& id) {
    return docById(restaurants(), id);
}

CollectionReference FirestorePaths::users() {
    return Firestore::instance().collection(QLatin1String(kUsers));
}

DocumentReference FirestorePaths::user(const QString& uid) {
    return docById(users(), uid);
}

} // namespace velmora
