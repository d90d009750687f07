#pragma once

#include "app/core/models/staff_member.h"
#include "app/features/settings/repositories/staff_repository.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

// The staff operations as the screens call them: failures come back as the message to show
// (the first "Exception: " removed). Registered lazily and re-created after release.
// Threading: GUI thread only.
class StaffController : public ui::Service {
public:
    static constexpr int kMinPasswordLength = 6;

    explicit StaffController(StaffRepository& repository);

    // True while a creation, removal or reset request runs.
    ui::Observable<bool> isBusy{false};

    // Each returns none once done, else the message. createStaff checks its input first: a
    // name and e-mail that are not blank, a password of at least six characters (not trimmed).
    [[nodiscard]] QCoro::Task<std::optional<QString>> createStaff(QString email, QString name,
                                                                  QString password);
    [[nodiscard]] QCoro::Task<std::optional<QString>> deleteStaff(StaffMember member);
    [[nodiscard]] QCoro::Task<std::optional<QString>> sendPasswordResetEmail(StaffMember member);
    [[nodiscard]] QCoro::Task<std::optional<QString>> setAllowMarkAsDelivered(bool value,
                                                                              StaffMember member);

    [[nodiscard]] ui::Subscription watchStaff(std::function<void(const QList<StaffMember>&)> onData,
                                              std::function<void(const QString&)> onError);
    [[nodiscard]] ui::Subscription
    watchRestaurantUsers(std::function<void(const QList<StaffMember>&)> onData,
                         std::function<void(const QString&)> onError);

private:
    // Runs one repository operation with isBusy raised; its failure becomes the message.
    [[nodiscard]] QCoro::Task<std::optional<QString>> busy(QCoro::Task<void> operation);

    StaffRepository& m_repository;
};

} // namespace velmora
