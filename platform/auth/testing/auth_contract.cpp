/*
 * A parameterised GoogleTest suite that checks an AuthService implementation against shared rules.
 * The setup passed as the parameter builds an environment, SetUp opens one service from it, and
 * the tests drive that service synchronously through runTask. Further instances from the
 * environment stand for a restart, and secondary instances for another user signed in alongside.
 * Failures are compared by the code of the thrown AuthError, and state changes by counting what a
 * StateRecorder has collected.
 */
#include "platform/auth/testing/auth_contract.h"

#include "platform/common/app_error.h"
#include "platform/testing/test_support.h"

#include <QFile>

#include <optional>
#include <vector>

namespace velmora::auth::testing {

using velmora::testing::runTask;

namespace {

const QString kPassword = QStringLiteral("Correct-Horse-7");

// Both parts are kept so that a test can show two failures to be indistinguishable to the user, in
// wording as well as in code.
struct Failure {
    QString code;
    QString message;
};

// The code and message of the AuthError the call raises; an empty code when it succeeds.
Failure failureOf(const std::function<void()>& call) {
    // Only AuthError is turned into a result. Any other exception passes through and fails the
    // test that made the call.
    try {
        call();
    } catch (const AuthError& error) {
        return {error.code(), error.message()};
    }
    return {};
}

// Comparing the result with an expected code also catches a call that wrongly succeeds, since
// success gives an empty string.
QString codeOf(const std::function<void()>& call) {
    return failureOf(call).code;
}

// Records every state the stream reports.
struct StateRecorder {
    // Must stay declared before subscription: the callback can run while the subscription is still
    // being made, and it appends to this vector. Destruction runs the other way round, so the
    // subscription goes first.
    std::vector<std::optional<User>> states;
    AuthStateSubscription subscription;

    // The callback holds this, so a recorder has to stay at the address where it was constructed;
    // a copied or moved one would still feed the original.
    explicit StateRecorder(AuthService& auth)
        : subscription(auth.authStateChanges(
              [this](const std::optional<User>& user) { states.push_back(user); })) {}
};

} // namespace

// The value has no meaning. A reference to this function makes a linker take this object file out
// of a static library, and with it the test registrations, which nothing refers to by name.
int authContractAnchor() {
    return 0;
}

// GoogleTest builds the full test name from this, so setup names must be unique and hold only
// letters, digits and underscores.
std::string authContractName(const ::testing::TestParamInfo<AuthContractSetup>& info) {
    return info.param.name;
}

void AuthContractTest::SetUp() {
    m_environment = GetParam().makeEnvironment();
    m_auth = m_environment->openInstance();
    // The tests count states from a signed-out start, so an environment that carries a session
    // over from an earlier test is stopped here.
    ASSERT_FALSE(m_auth->currentUser().has_value());
}

void AuthContractTest::TearDown() {
    // The service goes before the environment that opened it, the reverse of SetUp. A test may
    // already have reset it, which makes this a harmless repeat.
    m_auth.reset();
    m_environment.reset();
}

// Creates an account without a completion step and returns its uid. Errors pass straight through,
// so calls to it can be wrapped in codeOf or failureOf. The new account is not signed in.
QString AuthContractTest::createAccount(const QString& email, const QString& password) {
    return runTask(auth().createAccount(email, password));
}

// Test programs that link the contract without running it against a service of their own.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AuthContractTest);

TEST_P(AuthContractTest, SignInAndOutAreReportedByTheStateStream) {
    const QString uid = createAccount(QStringLiteral("ana@example.com"), kPassword);
    EXPECT_GE(uid.size(), 20);

    StateRecorder recorder(auth());
    // Subscribing delivers the current state at once, here an empty one. The size is asserted
    // rather than expected because the next line indexes the vector.
    ASSERT_EQ(recorder.states.size(), 1u);
    EXPECT_FALSE(recorder.states[0].has_value());

    // Addresses compare without regard to letter case.
    const User user =
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("Ana@Example.COM"), kPassword));
    EXPECT_EQ(user.uid, uid);
    // The address comes back in lower case although the sign-in used mixed case.
    EXPECT_EQ(user.email, QStringLiteral("ana@example.com"));
    EXPECT_EQ(auth().currentUser(), user);
    ASSERT_EQ(recorder.states.size(), 2u);
    EXPECT_EQ(recorder.states[1], user);

    // A later subscriber gets the signed-in user at once.
    StateRecorder late(auth());
    ASSERT_EQ(late.states.size(), 1u);
    EXPECT_EQ(late.states[0], user);

    runTask(auth().signOut());
    EXPECT_FALSE(auth().currentUser().has_value());
    ASSERT_EQ(recorder.states.size(), 3u);
    EXPECT_FALSE(recorder.states[2].has_value());

    // The late recorder saw the user and then the sign-out, so it holds two states where the first
    // recorder holds three.
    ASSERT_EQ(late.states.size(), 2u);
    EXPECT_FALSE(late.states[1].has_value());

    // A cancelled subscription hears nothing more.
    late.subscription.cancel();
    runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));
    EXPECT_EQ(late.states.size(), 2u);
    // Signed out, signed in, signed out, signed in: four states for the recorder that is still
    // subscribed, while the cancelled one stays at two.
    EXPECT_EQ(recorder.states.size(), 4u);
}

TEST_P(AuthContractTest, WrongEmailAndWrongPasswordGiveOneGenericError) {
    createAccount(QStringLiteral("ana@example.com"), kPassword);
    const Failure wrongPassword = failureOf([&] {
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"),
                                                  QStringLiteral("not-the-password")));
    });
    const Failure unknownEmail = failureOf([&] {
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("nobody@example.com"), kPassword));
    });
    EXPECT_EQ(wrongPassword.code, QString::fromLatin1(AuthErrorCode::kInvalidCredential));
    EXPECT_EQ(unknownEmail.code, wrongPassword.code);
    // The text must match as well as the code, or the message would tell which addresses have
    // accounts.
    EXPECT_EQ(unknownEmail.message, wrongPassword.message);
    EXPECT_FALSE(wrongPassword.message.isEmpty());

    // A password differing only by blanks around it is a different password.
    EXPECT_EQ(codeOf([&] {
                  runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"),
                                                            QStringLiteral(" ") + kPassword));
              }),
              QString::fromLatin1(AuthErrorCode::kInvalidCredential));

    // Malformed addresses get a code of their own. The cases are an empty address, one without an
    // at sign, one whose domain has no dot, and one with a blank inside.
    struct Case {
        const char* email;
        const char* code;
    };
    for (const Case& c :
         {Case{"", AuthErrorCode::kInvalidEmail}, Case{"ana", AuthErrorCode::kInvalidEmail},
          Case{"ana@example", AuthErrorCode::kInvalidEmail},
          Case{"a na@example.com", AuthErrorCode::kInvalidEmail}}) {
        EXPECT_EQ(codeOf([&] {
                      runTask(
                          auth().signInWithEmailAndPassword(QString::fromUtf8(c.email), kPassword));
                  }),
                  QString::fromLatin1(c.code))
            << c.email;
    }
    EXPECT_FALSE(auth().currentUser().has_value());
}

TEST_P(AuthContractTest, RepeatedFailuresAreThrottledPerAddress) {
    createAccount(QStringLiteral("ana@example.com"), kPassword);
    createAccount(QStringLiteral("ben@example.com"), kPassword);
    // The limit comes from the environment, so each implementation can set its own threshold.
    const int limit = environment().maxFailedSignIns();
    // Every failure up to the limit still gets the ordinary answer, and the lock shows on the
    // attempt after it. With a limit of 5, guesses 0 to 4 give kInvalidCredential and the sixth
    // attempt gives kTooManyRequests.
    for (int i = 0; i < limit; ++i) {
        EXPECT_EQ(codeOf([&] {
                      runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"),
                                                                QStringLiteral("guess-%1").arg(i)));
                  }),
                  QString::fromLatin1(AuthErrorCode::kInvalidCredential));
    }
    // Locked: even the right password is refused, with a message that says so.
    const Failure locked = failureOf([&] {
        // The changed letter case shows that failures are counted for the normalised address, so
        // another spelling does not get round the lock.
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("ANA@example.com"), kPassword));
    });
    EXPECT_EQ(locked.code, QString::fromLatin1(AuthErrorCode::kTooManyRequests));
    EXPECT_FALSE(locked.message.isEmpty());
    EXPECT_FALSE(auth().currentUser().has_value());

    // An unknown address is locked the same way, so the lock reveals nothing either.
    for (int i = 0; i < limit; ++i) {
        // The code is deliberately ignored; codeOf is used here to swallow the error while the
        // failures add up.
        codeOf([&] {
            runTask(auth().signInWithEmailAndPassword(QStringLiteral("nobody@example.com"),
                                                      QStringLiteral("guess-%1").arg(i)));
        });
    }
    EXPECT_EQ(codeOf([&] {
                  runTask(auth().signInWithEmailAndPassword(QStringLiteral("nobody@example.com"),
                                                            kPassword));
              }),
              QString::fromLatin1(AuthErrorCode::kTooManyRequests));

    // Other addresses are not affected.
    EXPECT_NO_THROW(
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("ben@example.com"), kPassword)));
}

TEST_P(AuthContractTest, CreatingAnAccountLeavesTheCurrentUserSignedIn) {
    createAccount(QStringLiteral("admin@example.com"), kPassword);
    const User admin =
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("admin@example.com"), kPassword));
    StateRecorder recorder(auth());

    // The blanks and capitals are there on purpose: the sign-in further down uses the trimmed
    // lower-case form and must reach this same account.
    const QString staffUid =
        createAccount(QStringLiteral("  Staff@Example.com "), QStringLiteral("staff-pass-1"));
    EXPECT_GE(staffUid.size(), 20);
    EXPECT_NE(staffUid, admin.uid);
    EXPECT_EQ(auth().currentUser(), admin);
    // Still only the state delivered on subscribing, so creating the account did not even briefly
    // report another user.
    EXPECT_EQ(recorder.states.size(), 1u);

    // The new account signs in on its own instance, still without touching this one.
    auto other = auth().secondaryInstance(QStringLiteral("Other"));
    const User staff = runTask(other->signInWithEmailAndPassword(
        QStringLiteral("staff@example.com"), QStringLiteral("staff-pass-1")));
    EXPECT_EQ(staff.uid, staffUid);
    EXPECT_EQ(auth().currentUser(), admin);
    // Signing out on the secondary instance must end only its own session. The check after it
    // covers this instance, and the last one covers the stored session.
    runTask(other->signOut());
    EXPECT_EQ(auth().currentUser(), admin);

    // A new instance (a restart) still finds the admin signed in.
    EXPECT_EQ(environment().openInstance()->currentUser(), admin);
}

// createAccount takes an optional completion that receives the new uid. If it throws, the account
// has to be removed again and the original error has to reach the caller.
TEST_P(AuthContractTest, AnAccountWhoseCompletionFailsIsDeletedAndItsAddressIsFreeAgain) {
    createAccount(QStringLiteral("admin@example.com"), kPassword);
    const User admin =
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("admin@example.com"), kPassword));
    const QString staffPassword = QStringLiteral("staff-pass-1");

    QString firstUid;
    try {
        // The completion captures locals by reference, which works because runTask finishes the
        // whole task before they go out of scope.
        runTask(auth().createAccount(QStringLiteral("staff@example.com"), staffPassword,
                                     [&](QString uid) -> QCoro::Task<void> {
                                         // Recorded before the throw, so the check below can tell
                                         // that the completion really ran and was given an id.
                                         firstUid = uid;
                                         throw AppError(QStringLiteral("The write failed."));
                                         // Never reached, but needed: its presence makes the
                                         // lambda a coroutine, so the exception travels inside the
                                         // returned task instead of leaving the call directly.
                                         co_return;
                                     }));
        // Reached only when no exception arrives, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "the failure of the completion did not reach the caller";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The write failed."));
    }
    EXPECT_FALSE(firstUid.isEmpty());
    EXPECT_EQ(auth().currentUser(), admin);
    auto other = auth().secondaryInstance(QStringLiteral("Other"));
    // With the account gone, the right password gets the same answer as an unknown address.
    EXPECT_EQ(codeOf([&] {
                  runTask(other->signInWithEmailAndPassword(QStringLiteral("staff@example.com"),
                                                            staffPassword));
              }),
              QString::fromLatin1(AuthErrorCode::kInvalidCredential));

    // A second attempt with the same address succeeds, and its completion sees the new id.
    QString completedUid;
    const QString uid = runTask(auth().createAccount(
        QStringLiteral("staff@example.com"), staffPassword, [&](QString id) -> QCoro::Task<void> {
            completedUid = id;
            co_return;
        }));
    EXPECT_EQ(completedUid, uid);
    // The retry must create a fresh account under a new id, not revive the one that was deleted.
    EXPECT_NE(uid, firstUid);
    EXPECT_EQ(runTask(other->signInWithEmailAndPassword(QStringLiteral("staff@example.com"),
                                                        staffPassword))
                  .uid,
              uid);
    EXPECT_EQ(auth().currentUser(), admin);
}

TEST_P(AuthContractTest, AnAddressCanHoldOnlyOneAccount) {
    createAccount(QStringLiteral("ana@example.com"), kPassword);
    // The second spelling differs by blanks and letter case only, so it must count as the same
    // address.
    for (const char* email : {"ana@example.com", " ANA@example.com "}) {
        const Failure failure = failureOf(
            [&] { createAccount(QString::fromLatin1(email), QStringLiteral("other-pass-1")); });
        EXPECT_EQ(failure.code, QString::fromLatin1(AuthErrorCode::kEmailAlreadyInUse)) << email;
        // Callers recognise the case by these words in the message.
        EXPECT_TRUE(failure.message.toLower().contains(QStringLiteral("already in use")));
    }
    // The original password still works, so the refused attempts with other-pass-1 changed
    // nothing.
    EXPECT_NO_THROW(
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword)));
}

TEST_P(AuthContractTest, UnacceptableNewPasswordsAreRefused) {
    struct Case {
        const char* password;
        const char* code;
    };
    // An empty password and one of five characters are too short. The other three have eight
    // characters, so length is not what fails them: a blank or tab at either end is refused with a
    // different code.
    const Case cases[] = {
        {"", AuthErrorCode::kWeakPassword},
        {"abc12", AuthErrorCode::kWeakPassword},
        {" secret1", AuthErrorCode::kInvalidPassword},
        {"secret1 ", AuthErrorCode::kInvalidPassword},
        {"\tsecret1", AuthErrorCode::kInvalidPassword},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeOf([&] {
                      createAccount(QStringLiteral("new@example.com"),
                                    QString::fromLatin1(c.password));
                  }),
                  QString::fromLatin1(c.code))
            << '"' << c.password << '"';
    }
    EXPECT_EQ(codeOf([&] { createAccount(QStringLiteral("not-an-address"), kPassword); }),
              QString::fromLatin1(AuthErrorCode::kInvalidEmail));
    // Six characters with blanks inside are fine.
    EXPECT_NO_THROW(createAccount(QStringLiteral("new@example.com"), QStringLiteral("a b c1")));

    // updatePassword acts on the signed-in user, so without this sign-in the loop below would not
    // get as far as the password rules.
    runTask(auth().signInWithEmailAndPassword(QStringLiteral("new@example.com"),
                                              QStringLiteral("a b c1")));
    // The same table again: a changed password must meet the same rules, with the same codes, as
    // one chosen for a new account.
    for (const Case& c : cases) {
        EXPECT_EQ(codeOf([&] { runTask(auth().updatePassword(QString::fromLatin1(c.password))); }),
                  QString::fromLatin1(c.code))
            << '"' << c.password << '"';
    }
}

TEST_P(AuthContractTest, PasswordChangeAfterReauthentication) {
    // Nobody is signed in yet, and both calls must say so. The password used here is acceptable in
    // itself, so the missing user is the only reason left to refuse it.
    EXPECT_EQ(codeOf([&] { runTask(auth().updatePassword(QStringLiteral("new-secret-1"))); }),
              QString::fromLatin1(AuthErrorCode::kNoCurrentUser));
    EXPECT_EQ(codeOf([&] {
                  runTask(auth().reauthenticate(QStringLiteral("ana@example.com"), kPassword));
              }),
              QString::fromLatin1(AuthErrorCode::kNoCurrentUser));

    createAccount(QStringLiteral("ana@example.com"), kPassword);
    const User user =
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));

    const QString wrong = codeOf([&] {
        runTask(auth().reauthenticate(QStringLiteral("ana@example.com"),
                                      QStringLiteral("not-the-password")));
    });
    // The contract accepts either code here, so an implementation may be more specific when the
    // user is already known. Ordinary sign-in has to stay with the generic one.
    EXPECT_TRUE(wrong == QLatin1String(AuthErrorCode::kInvalidCredential) ||
                wrong == QLatin1String(AuthErrorCode::kWrongPassword))
        << wrong.toStdString();
    // A failed reauthentication must not sign the user out.
    EXPECT_EQ(auth().currentUser(), user);

    runTask(auth().reauthenticate(QStringLiteral(" Ana@example.com"), kPassword));
    runTask(auth().updatePassword(QStringLiteral("new-secret-1")));
    EXPECT_EQ(auth().currentUser(), user);

    runTask(auth().signOut());
    // The old password has to stop working, and with the generic error of any wrong password.
    EXPECT_EQ(codeOf([&] {
                  runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"),
                                                            kPassword));
              }),
              QString::fromLatin1(AuthErrorCode::kInvalidCredential));
    // Comparing the whole User shows that the uid survives a password change.
    EXPECT_EQ(runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"),
                                                        QStringLiteral("new-secret-1"))),
              user);
}

TEST_P(AuthContractTest, PasswordResetRequestRevealsNothing) {
    createAccount(QStringLiteral("ana@example.com"), kPassword);
    EXPECT_NO_THROW(runTask(auth().sendPasswordResetEmail(QStringLiteral(" Ana@Example.com "))));
    EXPECT_NO_THROW(runTask(auth().sendPasswordResetEmail(QStringLiteral("nobody@example.com"))));
    // Blanks alone leave nothing once trimmed, so this is a malformed address, unlike the
    // well-formed unknown one above, which is accepted silently.
    EXPECT_EQ(codeOf([&] { runTask(auth().sendPasswordResetEmail(QStringLiteral("  "))); }),
              QString::fromLatin1(AuthErrorCode::kInvalidEmail));
    // Two requests succeeded but only one message went out, addressed in the normalised form. The
    // caller cannot see the difference; only the environment can.
    EXPECT_EQ(environment().passwordResetRecipients(),
              QStringList{QStringLiteral("ana@example.com")});
    // The password is unchanged until the reset is carried out.
    EXPECT_NO_THROW(
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword)));
}

TEST_P(AuthContractTest, SessionPersistsAcrossInstancesUntilSignOut) {
    createAccount(QStringLiteral("ana@example.com"), kPassword);
    const User user =
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));

    // Opened while the first instance is still alive, so the session must already have been stored
    // by the sign-in and not only when the service closes.
    auto restarted = environment().openInstance();
    EXPECT_EQ(restarted->currentUser(), user);
    StateRecorder recorder(*restarted);
    ASSERT_EQ(recorder.states.size(), 1u);
    EXPECT_EQ(recorder.states[0], user);

    runTask(restarted->signOut());
    // A third instance is opened because the sign-out has to remove the stored session, not just
    // the state held in memory by the second.
    EXPECT_FALSE(environment().openInstance()->currentUser().has_value());
}

TEST_P(AuthContractTest, DisabledAccountIsRefused) {
    createAccount(QStringLiteral("ana@example.com"), kPassword);
    runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"), kPassword));
    // The service is closed before the account is disabled and opened again afterwards, so the
    // stored session is judged at opening.
    m_auth.reset();

    environment().disableAccount(QStringLiteral("ana@example.com"));
    m_auth = environment().openInstance();
    // The session saved before the account was disabled must not bring the user back.
    EXPECT_FALSE(auth().currentUser().has_value());

    // The disabled code appears only together with the right password; the next check shows that a
    // wrong one does not reveal it.
    EXPECT_EQ(codeOf([&] {
                  runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"),
                                                            kPassword));
              }),
              QString::fromLatin1(AuthErrorCode::kUserDisabled));
    // Without the right password the answer stays the generic one.
    EXPECT_EQ(codeOf([&] {
                  runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"),
                                                            QStringLiteral("not-the-password")));
              }),
              QString::fromLatin1(AuthErrorCode::kInvalidCredential));
    EXPECT_FALSE(auth().currentUser().has_value());
    // A disabled account gets no reset message either.
    runTask(auth().sendPasswordResetEmail(QStringLiteral("ana@example.com")));
    // The request above raises no error, so the empty list of recipients is the only sign that it
    // was dropped.
    EXPECT_TRUE(environment().passwordResetRecipients().isEmpty());
}

TEST_P(AuthContractTest, StorageHoldsNoClearTextPassword) {
    // Distinctive strings that would not turn up in storage by chance. The first two come in
    // through account creation and the third through a password change.
    const QString passwords[] = {QStringLiteral("Plain-Text-Needle-1"),
                                 QStringLiteral("Second-Needle-2"),
                                 QStringLiteral("Changed-Needle-3")};
    createAccount(QStringLiteral("ana@example.com"), passwords[0]);
    createAccount(QStringLiteral("ben@example.com"), passwords[1]);
    runTask(auth().signInWithEmailAndPassword(QStringLiteral("ben@example.com"), passwords[1]));
    runTask(auth().updatePassword(passwords[2]));
    // Sends a password through the failure path, so that whatever is recorded about failed
    // sign-ins is covered by the search as well. The resulting code does not matter.
    codeOf([&] {
        runTask(auth().signInWithEmailAndPassword(QStringLiteral("ana@example.com"), passwords[1]));
    });

    const QStringList files = environment().storageFiles();
    // An implementation may keep nothing in files; the test is then reported as skipped rather
    // than passed.
    if (files.isEmpty()) {
        GTEST_SKIP() << "the implementation exposes no storage files";
    }
    qint64 scanned = 0;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        scanned += bytes.size();
        for (const QString& password : passwords) {
            EXPECT_FALSE(bytes.contains(password.toUtf8()))
                << path.toStdString() << " holds " << password.toStdString();
            // Searches for the in-memory form of the QString too, at two bytes per UTF-16 unit:
            // the 15 characters of Second-Needle-2 become 30 bytes. The UTF-8 search alone would
            // miss text stored that way.
            EXPECT_FALSE(bytes.contains(
                QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)))
                << path.toStdString() << " holds " << password.toStdString() << " as UTF-16";
        }
    }
    // Guards against an empty pass: if the listed files held no bytes, the searches above would
    // have proved nothing.
    EXPECT_GT(scanned, 0);
}

} // namespace velmora::auth::testing
