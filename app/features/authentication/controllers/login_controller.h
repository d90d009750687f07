#pragma once

#include "app/core/widgets/editable_text_field.h" // TextHolder
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

class AuthRepository;

// The two fields of the sign-in screen and the sign-in itself, together with the claim of this
// device's session.
class LoginController : public ui::Service {
public:
    explicit LoginController(AuthRepository& repository);
    ~LoginController() override;

    TextHolder& emailController() { return *m_email; }
    TextHolder& passwordController() { return *m_password; }
    ui::Observable<bool> isLoading{false};

    // Nothing when signed in and the device session is claimed; otherwise the text to show.
    // A sign-in whose device claim fails is signed out again, so the account is never left
    // signed in without owning its session.
    [[nodiscard]] QCoro::Task<std::optional<QString>> login();

    void onClose() override;

private:
    AuthRepository& m_repository;
    std::unique_ptr<TextHolder> m_email;
    std::unique_ptr<TextHolder> m_password;
};

} // namespace velmora
