#pragma once

#include "platform/auth/auth_service.h"
#include "platform/auth/session_store.h"
#include "platform/remote/remote_connection.h"

#include <memory>

namespace velmora::remote {

// The accounts of velmora-server, with the API of the embedded accounts (AuthService).
//
// The default instance shares its connection with the RemoteStore: its session token makes
// the connection act as the signed-in user, and every reconnect resumes that session first.
// The token (and the user it belongs to) is kept in the SessionStore between runs; call
// restoreSession() once at start-up to have the server confirm it. When the server cannot be
// reached then, the saved user stays signed in and the session is resumed once the server is
// back; when the server refuses it (ended, account disabled), the instance signs out.
//
// secondaryInstance() gives instances that sign in on their own, leaving the connection's
// user alone (how an admin creates an account for someone else).
//
// Threading: GUI thread only.
class RemoteAuth final : public auth::AuthService {
    Q_OBJECT
public:
    RemoteAuth(std::shared_ptr<RemoteConnection> connection,
               std::shared_ptr<auth::SessionStore> sessionStore, QObject* parent = nullptr);
    ~RemoteAuth() override;

    // Resumes the saved session with the server (see above). Never fails.
    QCoro::Task<void> restoreSession();

    std::optional<auth::User> currentUser() const override { return m_current; }
    QCoro::Task<auth::User> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<auth::User> createUserWithEmailAndPassword(QString email,
                                                           QString password) override;
    QCoro::Task<void> reauthenticate(QString email, QString password) override;
    QCoro::Task<void> updatePassword(QString newPassword) override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    QCoro::Task<void> confirmPasswordReset(QString code, QString newPassword) override;
    QCoro::Task<void> deleteCurrentUser() override;
    std::unique_ptr<AuthService> secondaryInstance(const QString& name) override;

private:
    enum class Kind { primary, secondary };
    RemoteAuth(std::shared_ptr<RemoteConnection> connection, Kind kind, QObject* parent);

    QCoro::Task<QCborMap> call(QCborMap frame);
    void adopt(const auth::User& user, const QByteArray& token);
    void setCurrent(std::optional<auth::User> user);
    void forget();

    std::shared_ptr<RemoteConnection> m_connection;
    std::shared_ptr<auth::SessionStore> m_sessionStore;
    Kind m_kind = Kind::primary;
    std::optional<auth::User> m_current;
    QByteArray m_secondaryToken; // a secondary instance's own session
};

} // namespace velmora::remote
