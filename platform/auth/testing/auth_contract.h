#pragma once

#include "platform/auth/auth_service.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace velmora::auth::testing {

// What the contract suite needs from one implementation of AuthService besides the service
// itself: a way to start it again over the same accounts, and the operator's actions that the
// service's own API does not offer.
class AuthContractEnvironment {
public:
    virtual ~AuthContractEnvironment() = default;

    // A new default instance over the same accounts and the same persisted session of this
    // OS user, as after a restart of the program.
    virtual std::unique_ptr<AuthService> openInstance() = 0;

    // The operator disables the account with this address.
    virtual void disableAccount(const QString& email) = 0;

    // Recipients of the queued password-reset messages, oldest first.
    virtual QStringList passwordResetRecipients() = 0;

    // Failed sign-ins for one address after which further attempts are refused for a while.
    virtual int maxFailedSignIns() const = 0;

    // The files that hold the accounts and sessions (scanned for clear-text passwords); empty
    // when the implementation keeps them where the test cannot read.
    virtual QStringList storageFiles() = 0;
};

struct AuthContractSetup {
    std::string name;
    std::function<std::unique_ptr<AuthContractEnvironment>()> makeEnvironment;

    friend void PrintTo(const AuthContractSetup& setup, std::ostream* os) { *os << setup.name; }
};

// The suite. An implementation runs it with
//   INSTANTIATE_TEST_SUITE_P(Mine, AuthContractTest,
//       ::testing::Values(AuthContractSetup{"mine", [] { return ...; }}), authContractName);
class AuthContractTest : public ::testing::TestWithParam<AuthContractSetup> {
protected:
    void SetUp() override;
    void TearDown() override;

    AuthContractEnvironment& environment() { return *m_environment; }
    AuthService& auth() { return *m_auth; }

    // Creates an account without signing anyone in; returns its user id.
    QString createAccount(const QString& email, const QString& password);

    std::unique_ptr<AuthContractEnvironment> m_environment;
    std::unique_ptr<AuthService> m_auth;
};

std::string authContractName(const ::testing::TestParamInfo<AuthContractSetup>& info);

// Keeps the suite's tests in every test program that includes this header (they live in a
// static library, whose unreferenced objects the linker would otherwise drop).
int authContractAnchor();
inline const int kAuthContractAnchor = authContractAnchor();

} // namespace velmora::auth::testing
