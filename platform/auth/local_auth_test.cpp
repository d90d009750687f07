/*
 * Runs LocalAuth on real SQLite files in a temporary directory, first through the shared contract
 * suite and then through tests of lockout, session ends, reset tokens, the outbox and the stored
 * files. Instances from openInstance share one database and one session file, so opening another
 * one stands for restarting the program. The operator instance uses the same database without a
 * session store. Tests that depend on time install ManualTestClock before anything else and step
 * it by hand. Failures are compared as codes through codeOf.
 */
#include "platform/auth/local_auth.h"

#include "platform/auth/credential_rules.h"
#include "platform/auth/testing/auth_contract.h"
#include "platform/common/clock.h"
#include "platform/testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace velmora::auth {
namespace {

using testing::AuthContractEnvironment;
using testing::AuthContractSetup;
using testing::AuthContractTest;
using velmora::testing::runTask;

const QString kPassword = QStringLiteral("Correct-Horse-7");

class LocalAuthEnvironment final : public AuthContractEnvironment {
public:
    LocalAuthEnvironment() { EXPECT_TRUE(m_dir.isValid()); }

    QString databasePath() const { return m_dir.filePath(QStringLiteral("velmora.db")); }
    // Lies in a subdirectory that the environment does not create, so the session store has to
    // make it; a test below checks the permissions of both.
    QString sessionPath() const { return m_dir.filePath(QStringLiteral("user/session")); }

    LocalAuthOptions options() const {
        LocalAuthOptions options;
        options.databasePath = databasePath();
        options.sessionStore = std::make_shared<FileSessionStore>(sessionPath());
        return options;
    }

    std::unique_ptr<AuthService> openInstance() override {
        return std::make_unique<LocalAuth>(options());
    }

    // Created at first use and then kept. Having no session store, it can sign in without
    // overwriting the session file that openInstance uses.
    LocalAuth& operatorAuth() {
        if (!m_operator) {
            LocalAuthOptions options;
            options.databasePath = databasePath();
            m_operator = std::make_unique<LocalAuth>(options);
        }
        return *m_operator;
    }

    void disableAccount(const QString& email) override { operatorAuth().disableAccount(email); }

    QStringList passwordResetRecipients() override {
        QStringList recipients;
        for (const auto& message : operatorAuth().outbox()) {
            if (message.kind == QLatin1String("password-reset")) {
                recipients.append(message.recipient);
            }
        }
        return recipients;
    }

    int maxFailedSignIns() const override { return ThrottlePolicy{}.maxFailures; }

    QStringList storageFiles() override {
        QStringList files;
        QDir dir(m_dir.path());
        // In WAL mode SQLite keeps extra files next to the database, and the listing picks those
        // up too. It does not descend into subdirectories, hence the session file added by hand
        // below.
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
            files.append(info.absoluteFilePath());
        }
        files.append(sessionPath());
        return files;
    }

private:
    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the database is closed by the time the
    // directory is removed.
    std::unique_ptr<LocalAuth> m_operator;
};

INSTANTIATE_TEST_SUITE_P(Local, AuthContractTest,
                         ::testing::Values(AuthContractSetup{
                             "LocalAuth", [] { return std::make_unique<LocalAuthEnvironment>(); }}),
                         testing::authContractName);

// A clock the test moves by hand.
class ManualTestClock final : public Clock {
public:
    ManualTestClock() { Clock::setInstance(this); }
    ~ManualTestClock() override { Clock::setInstance(nullptr); }
    QDateTime now() const override { return m_now; }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

private:
    QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
};

// An empty result means that the call succeeded. Other exception types pass through and fail the
// test.
QString codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AuthError& error) {
        return error.code();
    }
    return {};
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty directory and no
// accounts.
class LocalAuthTest : public ::testing::Test {
protected:
    QString createAccount(const QString& email, const QString& password = kPassword) {
        return runTask(env.operatorAuth().createAccount(email, password));
    }
    QString signInCode(AuthService& auth, const QString& email, const QString& password) {
        return codeOf([&] { runTask(auth.signInWithEmailAndPassword(email, password)); });
    }

    LocalAuthEnvironment env;
};

TEST_F(LocalAuthTest, LockExpiresAndOldFailuresStopCounting) {
    ManualTestClock clock;
    const ThrottlePolicy policy;
    createAccount(QStringLiteral("ana@example.com"));
    auto auth = env.openInstance();

    // Failures spread wider than the window never lock.
    for (int i = 0; i < policy.maxFailures * 2; ++i) {
        EXPECT_EQ(signInCode(*auth, QStringLiteral("ana@example.com"), QStringLiteral("wrong-1")),
                  QLatin1String(AuthErrorCode::kInvalidCredential));
        // With the defaults the step is 900 s / 4 + 1 s = 226 s. Failures at 0, 226, 452 and 678 s
        // count to four; the fifth comes at 904 s, just outside the 900 s window, and starts again
        // at one. Ten failures therefore never reach five in one window.
        clock.advance(policy.window / (policy.maxFailures - 1) + std::chrono::seconds(1));
    }
    // The loop above leaves two failures in a window that opened 452 s ago, so the third one here
    // locks the address. The last two are refused by the lock and not counted. As the clock stands
    // still, the lock runs from this very instant.
    for (int i = 0; i < policy.maxFailures; ++i) {
        signInCode(*auth, QStringLiteral("ana@example.com"), QStringLiteral("wrong-1"));
    }
    EXPECT_EQ(signInCode(*auth, QStringLiteral("ana@example.com"), kPassword),
              QLatin1String(AuthErrorCode::kTooManyRequests));
    // Stops one second short of the end of the lock; the two seconds added afterwards land one
    // second past it.
    clock.advance(policy.lockout - std::chrono::seconds(1));
    EXPECT_EQ(signInCode(*auth, QStringLiteral("ana@example.com"), kPassword),
              QLatin1String(AuthErrorCode::kTooManyRequests));
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(signInCode(*auth, QStringLiteral("ana@example.com"), kPassword), QString());
}

TEST_F(LocalAuthTest, OperatorPasswordResetLiftsTheLockAndEndsSessions) {
    createAccount(QStringLiteral("ana@example.com"));
    auto signedIn = env.openInstance();
    runTask(signedIn->signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));
    // Wrong passwords lock the address but leave the instance signed in, because signing in
    // replaces the current user only after verification.
    for (int i = 0; i < ThrottlePolicy{}.maxFailures; ++i) {
        signInCode(*signedIn, QStringLiteral("ana@example.com"), QStringLiteral("wrong-1"));
    }
    // The capitals check that the operator's input is normalised before the account is looked up.
    runTask(env.operatorAuth().setPassword(QStringLiteral("ANA@example.com"),
                                           QStringLiteral("fresh-pass-1")));
    // The new instance finds the old token in the shared session file, but its row is gone, so it
    // starts signed out.
    EXPECT_FALSE(env.openInstance()->currentUser().has_value());
    // The instance that was signed in learns it at its next account operation.
    EXPECT_EQ(codeOf([&] { runTask(signedIn->updatePassword(QStringLiteral("other-pass-1"))); }),
              QLatin1String(AuthErrorCode::kUserTokenExpired));
    EXPECT_FALSE(signedIn->currentUser().has_value());
    // Succeeds only if the lock was lifted and the new hash stored.
    EXPECT_EQ(
        signInCode(*signedIn, QStringLiteral("ana@example.com"), QStringLiteral("fresh-pass-1")),
        QString());

    EXPECT_EQ(codeOf([&] {
                  runTask(env.operatorAuth().setPassword(QStringLiteral("nobody@example.com"),
                                                         QStringLiteral("fresh-pass-1")));
              }),
              QLatin1String(AuthErrorCode::kUserNotFound));
    // "short" has five characters, one below the minimum of six.
    EXPECT_EQ(codeOf([&] {
                  runTask(env.operatorAuth().setPassword(QStringLiteral("ana@example.com"),
                                                         QStringLiteral("short")));
              }),
              QLatin1String(AuthErrorCode::kWeakPassword));
}

TEST_F(LocalAuthTest, PasswordChangeNeedsARecentSignIn) {
    ManualTestClock clock;
    createAccount(QStringLiteral("ana@example.com"));
    auto auth = env.openInstance();
    runTask(auth->signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));
    clock.advance(LocalAuthOptions{}.recentLoginWindow + std::chrono::seconds(1));
    EXPECT_EQ(codeOf([&] { runTask(auth->updatePassword(QStringLiteral("new-secret-1"))); }),
              QLatin1String(AuthErrorCode::kRequiresRecentLogin));
    // Being refused for an old sign-in does not end the session, so the user can go on to
    // reauthenticate.
    EXPECT_TRUE(auth->currentUser().has_value());

    // Still the original password, since the change above was refused. Success renews the
    // session's sign-in time, and the same change then passes.
    runTask(auth->reauthenticate(QStringLiteral("ana@example.com"), kPassword));
    EXPECT_NO_THROW(runTask(auth->updatePassword(QStringLiteral("new-secret-1"))));

    // The password is out of date by now, but that has no effect: the address is compared with the
    // signed-in user's before any password is checked.
    EXPECT_EQ(codeOf([&] {
                  runTask(auth->reauthenticate(QStringLiteral("ben@example.com"), kPassword));
              }),
              QLatin1String(AuthErrorCode::kUserMismatch));
}

TEST_F(LocalAuthTest, PasswordChangeEndsTheAccountsOtherSessions) {
    createAccount(QStringLiteral("ana@example.com"));
    auto first = env.openInstance();
    runTask(first->signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));
    // A second device of the same account, with a session of its own.
    LocalAuthOptions otherDevice = env.options();
    // The options hold a shared pointer, so second and secondRestarted use the same store object.
    // That lets the later instance stand for a restart of the second device with its token still
    // saved.
    otherDevice.sessionStore = std::make_shared<MemorySessionStore>();
    LocalAuth second(otherDevice);
    runTask(second.signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));

    runTask(first->updatePassword(QStringLiteral("new-secret-1")));
    // The session that made the change was kept, so the token in the file still restores it.
    EXPECT_TRUE(env.openInstance()->currentUser().has_value());
    LocalAuth secondRestarted(otherDevice);
    // The token is still in the memory store, but updatePassword deleted its row.
    EXPECT_FALSE(secondRestarted.currentUser().has_value());
}

TEST_F(LocalAuthTest, DisablingSignsOutThisInstanceAndEnablingRestoresSignIn) {
    createAccount(QStringLiteral("ana@example.com"));
    LocalAuth& op = env.operatorAuth();
    runTask(op.signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));
    std::vector<std::optional<User>> states;
    auto subscription =
        op.authStateChanges([&](const std::optional<User>& user) { states.push_back(user); });
    op.disableAccount(QStringLiteral("ana@example.com"));
    // Disabling makes one change, so the other entry, states[0], is the state delivered on
    // subscribing.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FALSE(states[1].has_value());
    ASSERT_TRUE(op.findAccount(QStringLiteral("Ana@example.com")).has_value());
    EXPECT_TRUE(op.findAccount(QStringLiteral("ana@example.com"))->disabled);

    op.enableAccount(QStringLiteral("ana@example.com"));
    EXPECT_EQ(signInCode(op, QStringLiteral("ana@example.com"), kPassword), QString());
    EXPECT_EQ(codeOf([&] { op.disableAccount(QStringLiteral("nobody@example.com")); }),
              QLatin1String(AuthErrorCode::kUserNotFound));
}

TEST_F(LocalAuthTest, ResetTokenIsSingleUseExpiresAndEndsWithAPasswordChange) {
    ManualTestClock clock;
    const QString uid = createAccount(QStringLiteral("ana@example.com"));
    LocalAuth& op = env.operatorAuth();
    auto device = env.openInstance();
    runTask(device->signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));
    const auto redeemCode = [&](const QByteArray& token, const QString& password) {
        return codeOf([&] { runTask(op.redeemPasswordReset(token, password)); });
    };

    const QByteArray token = op.issuePasswordResetToken(uid).value();
    // The password is judged before the token, so this refusal does not use the token up and the
    // next line can still redeem it.
    EXPECT_EQ(redeemCode(token, QStringLiteral("short")),
              QLatin1String(AuthErrorCode::kWeakPassword));
    EXPECT_EQ(redeemCode(token, QStringLiteral("fresh-pass-1")), QString());
    // Used once: refused, and the account's sessions ended.
    EXPECT_EQ(redeemCode(token, QStringLiteral("fresh-pass-2")),
              QLatin1String(AuthErrorCode::kInvalidActionCode));
    EXPECT_FALSE(env.openInstance()->currentUser().has_value());
    EXPECT_EQ(
        signInCode(*device, QStringLiteral("ana@example.com"), QStringLiteral("fresh-pass-1")),
        QString());

    // Refused an hour after it was made, after any password change, and when unknown.
    const QByteArray late = op.issuePasswordResetToken(uid).value();
    // Advances by exactly the lifetime, which pins down that a token is already refused at its
    // expiry instant.
    clock.advance(LocalAuthOptions{}.resetTokenLifetime);
    EXPECT_EQ(redeemCode(late, QStringLiteral("fresh-pass-2")),
              QLatin1String(AuthErrorCode::kExpiredActionCode));
    const QByteArray superseded = op.issuePasswordResetToken(uid).value();
    const QByteArray sibling = op.issuePasswordResetToken(uid).value();
    // Changing the password deletes all reset tokens of the account, so both superseded and
    // sibling end here, although neither was used.
    runTask(op.setPassword(QStringLiteral("ana@example.com"), QStringLiteral("fresh-pass-3")));
    EXPECT_EQ(redeemCode(superseded, QStringLiteral("fresh-pass-4")),
              QLatin1String(AuthErrorCode::kInvalidActionCode));
    const QByteArray used = op.issuePasswordResetToken(uid).value();
    EXPECT_EQ(redeemCode(used, QStringLiteral("fresh-pass-5")), QString());
    EXPECT_EQ(redeemCode(sibling, QStringLiteral("fresh-pass-6")),
              QLatin1String(AuthErrorCode::kInvalidActionCode));
    EXPECT_EQ(redeemCode("not-a-token", QStringLiteral("fresh-pass-6")),
              QLatin1String(AuthErrorCode::kInvalidActionCode));

    // No token for a disabled account, and a token made before disabling is refused.
    const QByteArray beforeDisable = op.issuePasswordResetToken(uid).value();
    op.disableAccount(QStringLiteral("ana@example.com"));
    EXPECT_FALSE(op.issuePasswordResetToken(uid).has_value());
    // Disabling deletes no reset tokens, so this one is still found and unexpired. It is the
    // account check inside the redeeming transaction that refuses it.
    EXPECT_EQ(redeemCode(beforeDisable, QStringLiteral("fresh-pass-7")),
              QLatin1String(AuthErrorCode::kInvalidActionCode));
}

TEST_F(LocalAuthTest, OutboxKeepsAFailedMessageUntilItsNextAttempt) {
    ManualTestClock clock;
    createAccount(QStringLiteral("ana@example.com"));
    LocalAuth& op = env.operatorAuth();
    // Capitals and a trailing blank in the request; the queued recipient must be the normalised
    // address.
    runTask(op.sendPasswordResetEmail(QStringLiteral("Ana@example.com ")));
    // Completes without an error but queues nothing, which is why just one message is due below.
    runTask(op.sendPasswordResetEmail(QStringLiteral("nobody@example.com")));
    QList<OutboxMessage> due = op.dueOutbox();
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].recipient, QStringLiteral("ana@example.com"));

    op.markOutboxFailed(due[0].id, 1, Clock::instance().nowMs() + 60'000);
    EXPECT_TRUE(op.dueOutbox().isEmpty());
    // Lands exactly on the next attempt time of now + 60000 ms, so a message counts as due at that
    // instant and not only after it.
    clock.advance(std::chrono::seconds(60));
    due = op.dueOutbox();
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].attempts, 1);
    op.markOutboxSent(due[0].id);
    EXPECT_TRUE(op.dueOutbox().isEmpty());
    // A sent message leaves the due list but stays in the outbox with the time it was sent.
    ASSERT_EQ(op.outbox().size(), 1);
    EXPECT_TRUE(op.outbox()[0].sentAtMs.has_value());
}

TEST_F(LocalAuthTest, SessionFileIsPrivateAndAStaleOneIsDropped) {
    createAccount(QStringLiteral("ana@example.com"));
    {
        // The inner scope destroys the instance, so the checks below see what survives without a
        // sign-out.
        auto auth = env.openInstance();
        runTask(auth->signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));
    }
    const QFileInfo info(env.sessionPath());
    ASSERT_TRUE(info.exists());
    // ReadUser and WriteUser describe whoever runs the test, so they are masked out. What remains
    // must be exactly read and write for the owner.
    EXPECT_EQ(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // The database keeps only a digest of the token.
    QFile tokenFile(env.sessionPath());
    ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
    const QByteArray token = tokenFile.readAll();
    tokenFile.close();
    // A token of this length will not turn up in a file by chance, so finding it below would mean
    // that it had been stored.
    ASSERT_GE(token.size(), 40);
    // The files beside the database matter as well, because in WAL mode recent rows may not have
    // reached the main file yet.
    for (const QString& path : env.storageFiles()) {
        if (path == env.sessionPath()) {
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(token)) << path.toStdString();
    }

    // A token that the database does not know starts signed out and is forgotten.
    FileSessionStore(env.sessionPath()).save(QByteArray("forged-token"));
    EXPECT_FALSE(env.openInstance()->currentUser().has_value());
    EXPECT_FALSE(QFile::exists(env.sessionPath()));
}

TEST_F(LocalAuthTest, DefaultSessionFileIsPerDatabase) {
    const QString a = FileSessionStore::defaultPath(QStringLiteral("/tmp/a/velmora.db"));
    const QString b = FileSessionStore::defaultPath(QStringLiteral("/tmp/b/velmora.db"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith(QStringLiteral(".session")));
    // Two spellings of one path must give the same session file, or a program started with the
    // other spelling would appear signed out.
    EXPECT_EQ(FileSessionStore::defaultPath(QStringLiteral("/tmp/a/../a/velmora.db")), a);
}

TEST_F(LocalAuthTest, TablesLiveInTheSharedFileInWalMode) {
    LocalAuth::initializeDatabase(env.databasePath());
    // Reads the file through a plain SQLite connection, so the result does not rest on
    // AuthDatabase's own view of it. WAL mode is recorded in the file, which is why a second
    // connection can see it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(env.databasePath()).constData(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Compared before sqlite3_finalize, which invalidates the returned text.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                 "name IN ('auth_accounts', 'auth_sessions', 'auth_attempts', "
                                 "'auth_outbox')",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 4);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // An unusable path is a clear error, not a crash.
    LocalAuthOptions bad;
    // velmora.db is a regular file, so a path that continues below it can be neither opened nor
    // created.
    bad.databasePath = env.databasePath() + QStringLiteral("/not/a/dir/x.db");
    EXPECT_EQ(codeOf([&] { LocalAuth auth(bad); }), QLatin1String(AuthErrorCode::kInternalError));
}

TEST(CredentialRulesTest, EmailSyntax) {
    struct Case {
        const char* email;
        bool valid;
    };
    const Case cases[] = {
        {"ana@example.com", true},
        {"a.b+c@sub.example.co.in", true},
        {"ana@example", false},
        {"@example.com", false},
        {"ana@", false},
        {"ana@@example.com", false},
        {"ana@example..com", false},
        {"ana@.example.com", false},
        {"a na@example.com", false},
        {"", false},
    };
    // The addresses are passed as they stand, since isValidEmail expects normalised input;
    // normalisation is checked separately below.
    for (const Case& c : cases) {
        EXPECT_EQ(isValidEmail(QString::fromLatin1(c.email)), c.valid) << c.email;
    }
    EXPECT_EQ(normalizeEmail(QStringLiteral("  Ana@Example.COM\t")),
              QStringLiteral("ana@example.com"));
}

TEST(AuthInstanceTest, DefaultInstanceMustBeInstalled) {
    // The installed instance is shared by the whole process, so the test clears it at the start
    // and again at the end to keep other tests unaffected.
    Auth::setInstance(nullptr);
    EXPECT_FALSE(Auth::hasInstance());
    EXPECT_EQ(codeOf([] { Auth::instance(); }), QLatin1String(AuthErrorCode::kNotConfigured));
    // Declared before service and so destroyed after it: once the global reference is dropped, the
    // database closes before its directory is removed.
    QTemporaryDir dir;
    LocalAuthOptions options;
    options.databasePath = dir.filePath(QStringLiteral("velmora.db"));
    auto service = std::make_shared<LocalAuth>(options);
    Auth::setInstance(service);
    EXPECT_EQ(&Auth::instance(), service.get());
    Auth::setInstance(nullptr);
}

} // namespace
} // namespace velmora::auth
