/*
 * Replaces the process-wide store, authentication, registry, navigator and settings location with
 * fresh ones for one test, and clears them again on destruction. Since these are shared by the
 * whole process, only one environment may be alive at a time. Store and accounts work on the same
 * database file in the temporary folder. The helpers pass each task through runTask, so a test
 * calls them like plain functions.
 */
#pragma once

// A real embedded store and real accounts on temporary files, a fresh settings file and a fresh
// service registry with the core's registrations, for tests of anything built on the core.
// Header-only so that any test executable can use it without link-order concerns.

#include "app/core/bindings/core_binding.h"
#include "app/core/services/restaurant_session.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QTemporaryDir>

#include <memory>

namespace velmora::testing {

class CoreTestEnvironment {
public:
    // Clears what an earlier test may have left, then installs settings, store and authentication.
    // The core registrations come last so that they find all of these in place. Pass false to
    // start with an empty registry.
    explicit CoreTestEnvironment(bool runCoreBinding = true) {
        ui::Navigator::root().clear();
        ui::Registry::resetForTesting();
        RestaurantScopeHooks::instance() = {};
        settings::SettingsStore::setLocationForTesting(
            m_dir.filePath(QStringLiteral("settings.ini")));
        m_store = docstore::LocalStore::open(databasePath());
        docstore::Firestore::setInstance(m_store);
        auth::LocalAuthOptions options;
        options.databasePath = databasePath();
        // A new session store for each environment, so no sign-in carries over from an earlier
        // test.
        options.sessionStore = std::make_shared<auth::MemorySessionStore>();
        m_auth = std::make_shared<auth::LocalAuth>(options);
        auth::Auth::setInstance(m_auth);
        if (runCoreBinding) {
            CoreBinding::dependencies();
        }
    }

    ~CoreTestEnvironment() {
        // Takes things down in roughly the reverse order: screens and services first, then the
        // authentication and the store they may still be using.
        ui::Navigator::root().clear();
        ui::Registry::resetForTesting();
        RestaurantScopeHooks::instance() = {};
        // The global reference goes before the member's own, so the reset that follows frees the
        // object unless a test still holds a copy of sharedAuth.
        auth::Auth::setInstance(nullptr);
        m_auth.reset();
        docstore::Firestore::setInstance(nullptr);
        m_store.reset();
        settings::SettingsStore::setLocationForTesting({});
    }

    // A copy would run the same teardown a second time and clear globals still in use.
    CoreTestEnvironment(const CoreTestEnvironment&) = delete;
    CoreTestEnvironment& operator=(const CoreTestEnvironment&) = delete;

    QString databasePath() const { return m_dir.filePath(QStringLiteral("velmora.db")); }
    QString dir() const { return m_dir.path(); }
    // Wraps this environment's own store, so it does not depend on the global instance.
    docstore::Firestore db() const { return docstore::Firestore(m_store); }
    auth::LocalAuth& auth() { return *m_auth; }
    const std::shared_ptr<auth::LocalAuth>& sharedAuth() const { return m_auth; }

    // Creates an account (without signing in) and returns its user id.
    QString createAccount(const QString& email,
                          const QString& password = QStringLiteral("secret1")) {
        return runTask(m_auth->createAccount(email, password));
    }
    void signIn(const QString& email, const QString& password = QStringLiteral("secret1")) {
        runTask(m_auth->signInWithEmailAndPassword(email, password));
    }
    void signOut() { runTask(m_auth->signOut()); }

    void setDoc(const QString& path, const docstore::Map& data) {
        runTask(db().doc(path).set(data));
    }
    docstore::Map getDoc(const QString& path) { return runTask(db().doc(path).get()).data(); }
    bool exists(const QString& path) { return runTask(db().doc(path).get()).exists(); }

    // An account with a users document of the given role and fields, signed in or not.
    QString addUser(const QString& email, const QString& role, docstore::Map fields = {}) {
        const QString uid = createAccount(email);
        // The email and role arguments win over entries of the same name in fields.
        fields.insert(QStringLiteral("email"), email);
        fields.insert(QStringLiteral("role"), role);
        // Only a default: a test that passes active as false gets an inactive user.
        if (!fields.contains(QStringLiteral("active"))) {
            fields.insert(QStringLiteral("active"), true);
        }
        // The account's user id serves as the document id, which links the two, so the account has
        // to be created first.
        setDoc(QStringLiteral("users/") + uid, fields);
        return uid;
    }
    void addRestaurant(const QString& id, const QString& name, bool deactivated = false) {
        setDoc(QStringLiteral("restaurants/") + id,
               {{QStringLiteral("name"), name},
                {QStringLiteral("status"),
                 deactivated ? QStringLiteral("deactivated") : QStringLiteral("active")}});
    }

    // Needs a registered RestaurantSession; when the core registrations were skipped, the test
    // must register one before calling this.
    RestaurantSession& session() { return ui::Registry::find<RestaurantSession>(); }

private:
    // Declared first and so destroyed last: the folder is removed only after the store and
    // authentication members are gone.
    QTemporaryDir m_dir;
    std::shared_ptr<docstore::LocalStore> m_store;
    std::shared_ptr<auth::LocalAuth> m_auth;
};

} // namespace velmora::testing
