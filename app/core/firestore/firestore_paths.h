#pragma once

#include "platform/docstore/docstore.h"

#include <QString>

namespace velmora {

// Every document path of the system. A restaurant's own collections live either under its
// document (`restaurants/<id>/<name>`, the restaurant-scoped layout) or at the top level (the
// legacy layout). Which one, and which restaurant, comes from the RestaurantSession at every
// call: a reference built after a restaurant switch points into the new restaurant, one built
// before it keeps pointing into the old one.
//
// An empty restaurant id cannot form a path: the store then throws StoreError
// (invalidArgument) synchronously, which reaches the caller.
class FirestorePaths {
public:
    // The top-level collection `name`.
    static docstore::CollectionReference legacy(const QString& name);
    // `name` in the layout of the restaurant in scope.
    static docstore::CollectionReference scoped(const QString& name);
    static docstore::DocumentReference scopedDoc(const QString& name, const QString& id);
    // The `items` sub-collection of the menu category `categoryId`.
    static docstore::CollectionReference scopedSubCollection(const QString& categoryId);

    // Never scoped.
    static docstore::CollectionReference restaurants();
    static docstore::DocumentReference restaurant(const QString& id);
    static docstore::CollectionReference users();
    static docstore::DocumentReference user(const QString& uid);

    static constexpr auto kRestaurants = "restaurants";
    static constexpr auto kUsers = "users";
};

} // namespace velmora
