#pragma once

#include "app/core/testing/core_test_environment.h"
#include "app/core/testing/held_store.h"
#include "app/features/authentication/bindings/auth_binding.h"
#include "app/features/shell/bindings/shell_binding.h"
#include "app/features/super_admin/bindings/super_admin_binding.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <memory>

namespace velmora::testing {

// The core environment with the sign-in, shell and super-admin registrations and a window to
// show routes, message bars and dialogs in.
class AuthTestEnvironment : public CoreTestEnvironment {
public:
    AuthTestEnvironment() {
        AuthBinding::dependencies();
        ShellBinding::dependencies();
        SuperAdminBinding::dependencies();
        host = std::make_unique<ui::NavigatorHost>(&ui::Navigator::root());
        host->resize(1000, 700);
        host->show();
    }
    ~AuthTestEnvironment() { ui::Navigator::root().clear(); }

    std::unique_ptr<ui::NavigatorHost> host;
};

// A store whose commits fail, over a real one.
class FailingCommitStore : public HeldStore {
public:
    using HeldStore::HeldStore;
    [[nodiscard]] QCoro::Task<docstore::CommitResult> commit(QList<docstore::Write>) override {
        throw docstore::StoreError(docstore::StoreErrorCode::unavailable,
                                   QStringLiteral("Exception: The store cannot be reached."));
        co_return {};
    }
};

} // namespace velmora::testing
