#pragma once

#include "platform/docstore/engine/query.h"
#include "platform/docstore/path.h"
#include "platform/docstore/store.h"
#include "platform/docstore/value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::server {

// Who is asking, as the server knows it from the signed-in account's own `users` document
// (never from anything the client sends).
struct AccessUser {
    QString uid;
    bool hasDocument = false;
    QString role; // "Staff" when missing
    std::optional<QString> restaurantId;
    QStringList assignedRestaurantIds; // home restaurant first, then the keys of restaurantRoles
    bool active = true;                // false only when stored as the boolean false

    // Decodes the user's document (nullopt: the account has no document).
    static AccessUser fromDocument(const QString& uid, const std::optional<docstore::Map>& fields);

    bool isSuperAdmin() const { return hasDocument && role == QLatin1String("SuperAdmin"); }
    bool isAdmin() const { return hasDocument && role == QLatin1String("Admin"); }
    bool isStaff() const { return hasDocument && role == QLatin1String("Staff"); }
    bool isRestaurantUser() const { return isAdmin() || isStaff(); }
    bool isAssigned(const QString& id) const { return assignedRestaurantIds.contains(id); }
};

// Everything a decision depends on besides the request itself.
struct AccessContext {
    AccessUser user;
    // The restaurant documents the decision may need, by id; a missing entry (or nullopt)
    // means the restaurant has no document.
    QHash<QString, std::optional<docstore::Map>> restaurants;

    bool isRestaurantDeactivated(const QString& restaurantId) const;
};

struct AccessDecision {
    bool allowed = false;
    // A query the user may run but that can hold nothing of theirs (a top-level collection of
    // the older single-restaurant layout, for a user who has no data there): the answer is an
    // empty result rather than a refusal.
    bool emptyResult = false;
    QString message; // why it was refused (shown to the user)

    static AccessDecision allow() { return {true, false, {}}; }
    static AccessDecision empty() { return {true, true, {}}; }
    static AccessDecision deny(const QString& message) { return {false, false, message}; }
};

// The server's access rules: a pure function of the user, the restaurants involved and the
// request. Every document read, query, listener and written document goes through it.
//
// - A user reads and writes only the restaurants assigned to them (`restaurants/{rid}` and
//   everything below it); a deactivated restaurant is closed below its document.
// - Staff write neither roles, rights, `active` flags, restaurant settings nor other users; of
//   their own `users` document everyone writes only the device-session fields.
// - Only an admin of a restaurant creates or changes its staff (and may set the
//   `allowMarkAsDelivered` right of its admins and staff); an admin of the older
//   single-restaurant layout (no restaurant assigned) lists that layout's admins and staff and
//   sets their right; only a super admin manages restaurants (create, profile, status) and
//   admins.
// - A deactivated account may read its own `users` document (so the application can say why
//   it is refused) and nothing else.
// - The top-level collections of the older single-restaurant layout belong to the restaurant
//   "default": only restaurant users assigned to it, or assigned to no restaurant at all, use
//   them. For everyone else a query there is empty and any other access refused.
class AccessRules {
public:
    // The restaurant ids a decision about this path may need from the database.
    static QStringList restaurantsInvolved(const AccessUser& user,
                                           const docstore::ResourcePath& path);
    static QStringList restaurantsInvolved(const AccessUser& user,
                                           const docstore::QuerySpec& query);

    // A single-document read (get). `current` is the stored document (nullopt: missing); some
    // documents are readable depending on what they hold.
    static AccessDecision readDocument(const AccessContext& context,
                                       const docstore::ResourcePath& path,
                                       const std::optional<docstore::Map>& current);
    // A document listener: like readDocument, but a deactivated account gets nothing.
    static AccessDecision listenDocument(const AccessContext& context,
                                         const docstore::ResourcePath& path,
                                         const std::optional<docstore::Map>& current);
    // A query (one-shot or live), refused whole when it could return a document the user may
    // not read.
    static AccessDecision query(const AccessContext& context, const docstore::QuerySpec& query,
                                bool live);
    // Whether a document at this path, holding these fields, may be part of a query result for
    // the user (applied to the candidates of an allowed query, so nothing outside the user's
    // paths is returned; of `users` only the accounts the user may read one by one).
    static bool mayReturn(const AccessContext& context, const docstore::ResourcePath& path,
                          const docstore::Map& fields = {});
    // One document written by a commit: its stored state before and after the commit
    // (nullopt: missing).
    static AccessDecision write(const AccessContext& context, const docstore::ResourcePath& path,
                                const std::optional<docstore::Map>& before,
                                const std::optional<docstore::Map>& after);

    // A call of the media service that the server makes for the user (an upload into one of
    // the restaurant's folders, the deletion of one of its files): the restaurant's signed-in
    // active users; for the older layout's restaurant "default", the users entitled to it.
    static AccessDecision mediaRequest(const AccessContext& context, const QString& restaurantId);
    // Uploading a restaurant's logo or payment QR image: only an active super admin, for a
    // restaurant that exists.
    static AccessDecision restaurantProfileImageRequest(const AccessContext& context,
                                                        const QString& restaurantId,
                                                        bool restaurantExists);

    // The restaurant id whose cache key the older layout uses, and its menu cache key.
    static constexpr const char* kLegacyRestaurantId = "default";
    static constexpr const char* kLegacyMenuKey = "default_legacy";
};

} // namespace velmora::server
