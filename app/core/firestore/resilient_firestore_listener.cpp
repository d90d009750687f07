/*
 * Turns document store listeners into stream factories and builds a self-reconnecting query watch
 * on top of them. Each opening builds its query or document anew, subscribes, and returns a handle
 * that removes the registration. The watch wraps the query factory so that a failure first shows
 * an empty snapshot and then reaches the listener, which plans the next attempt.
 */
#include "app/core/firestore/resilient_firestore_listener.h"

#include "platform/common/debug_log.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>

namespace velmora {

namespace {

// The registration sits behind a shared pointer so that copies of the cancel closure refer to the
// same one, even if its type can only be moved.
template <typename Registration> ui::Subscription holdRegistration(Registration registration) {
    auto held = std::make_shared<Registration>(std::move(registration));
    return ui::Subscription([held] { held->remove(); });
}

} // namespace

SnapshotStreamFactory<docstore::QuerySnapshot>
querySnapshotStream(std::function<docstore::Query()> makeQuery) {
    return [makeQuery =
                std::move(makeQuery)](SnapshotStreamCallbacks<docstore::QuerySnapshot> callbacks) {
        // Building the query here, not once up front, lets a reconnect pick up a changed path. An
        // exception from makeQuery leaves through the factory, and connect_() turns it into a
        // retry.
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

LiveQueryWatch watchLiveQuery(std::function<docstore::Query()> makeQuery,
                              std::function<void(const docstore::QuerySnapshot&)> show,
                              QString logTag) {
    const auto open = querySnapshotStream(std::move(makeQuery));
    SnapshotStreamFactory<docstore::QuerySnapshot> factory =
        [open, show, logTag](SnapshotStreamCallbacks<docstore::QuerySnapshot> callbacks) {
            auto onError = std::move(callbacks.onError);
            // The listener's own handler is kept and called last, since it schedules the
            // reconnect. If show releases the watch, stop() has already moved the generation on
            // and that handler does nothing.
            callbacks.onError = [show, onError](const AppError& error) {
                show(docstore::QuerySnapshot());
                if (onError) {
                    onError(error);
                }
            };
            try {
                return open(std::move(callbacks));
            } catch (const std::exception& error) {
                debugLog(logTag, errorMessage(error));
                show(docstore::QuerySnapshot());
                // Rethrown so that connect_() sees the failed opening and schedules the retry;
                // swallowing it would end the reconnects.
                throw;
            }
        };
    auto* listener = new ResilientFirestoreListener<docstore::QuerySnapshot>(
        std::move(factory), show, [](FirestoreSyncState) {});
    // Released from its own callback, the listener stops at once and is deleted on the next
    // event-loop pass, not from under that callback.
    LiveQueryWatch handle(
        listener, [](ResilientFirestoreListener<docstore::QuerySnapshot>* retired) {
            retired->stop();
            if (QCoreApplication::instance()) {
                QTimer::singleShot(0, QCoreApplication::instance(), [retired] { delete retired; });
            } else {
                delete retired;
            }
        });
    // A query that fails to open calls show from inside start(), so show can run before the caller
    // has received the handle.
    listener->start();
    return handle;
}

} // namespace velmora
