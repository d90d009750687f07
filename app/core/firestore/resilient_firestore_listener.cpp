#include "app/core/firestore/resilient_firestore_listener.h"

namespace velmora {

namespace {

template <typename Registration> ui::Subscription holdRegistration(Registration registration) {
    auto held = std::make_shared<Registration>(std::move(registration));
    return ui::Subscription([held] { held->remove(); });
}

} // namespace

SnapshotStreamFactory<docstore::QuerySnapshot>
querySnapshotStream(std::function<docstore::Query()> makeQuery) {
    return [makeQuery =
                std::move(makeQuery)](SnapshotStreamCallbacks<docstore::QuerySnapshot> callbacks) {
        const docstore::Query query = makeQuery();
        return holdRegistration(query.snapshots(
            [onData = callbacks.onData](const docstore::QuerySnapshot& s) { onData(s); },
            [onError = callbacks.onError](const docstore::StoreError& e) { onError(e); }));
    };
}

SnapshotStreamFactory<docstore::DocumentSnapshot>
documentSnapshotStream(std::function<docstore::DocumentReference()> makeDocument) {
    return [makeDocument = std::move(makeDocument)](
               SnapshotStreamCallbacks<docstore::DocumentSnapshot> callbacks) {
        const docstore::DocumentReference document = makeDocument();
        return holdRegistration(document.snapshots(
            [onData = callbacks.onData](const docstore::DocumentSnapshot& s) { onData(s); },
            [onError = callbacks.onError](const docstore::StoreError& e) { onError(e); }));
    };
}

} // namespace velmora
