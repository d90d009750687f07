/*
 * Passes staff operations on to the repository and turns their exceptions into text for the
 * screen, with an empty optional meaning success. Creation, removal and reset requests share one
 * helper that also drives the busy flag, and creation reaches it only after its input checks.
 * Changing the delivered right catches its own failure and leaves the flag alone.
 */
#include "app/features/settings/controllers/staff_controller.h"

#include "platform/common/app_error.h"

namespace velmora {

StaffController::StaffController(StaffRepository& repository)
    : m_repository(repository) {}

QCoro::Task<std::optional<QString>> StaffController::busy(QCoro::Task<void> operation) {
    isBusy.set(true);
    std::optional<QString> failure;
    try {
        // The caller has already started this task; an exception in it is kept and rethrown here,
        // so the await has to be inside the try.
        co_await std::move(operation);
    } catch (const std::exception& error) {
        failure = errorMessage(error, ExceptionPrefix::firstOccurrence);
    }
    // Runs after a failure too, because the catch block has ended the exception.
    isBusy.set(false);
    co_return failure;
}

QCoro::Task<std::optional<QString>> StaffController::createStaff(QString email, QString name,
                                                                 QString password) {
    if (name.trimmed().isEmpty()) {
        co_return QStringLiteral("Staff name is required.");
    }
    if (email.trimmed().isEmpty()) {
        co_return QStringLiteral("Email is required.");
    }
    // Counts the text untrimmed: "12345" is refused, " abcde" passes.
    if (password.size() < kMinPasswordLength) {
        co_return QStringLiteral("Password must be at least 6 characters.");
    }
    // Trimming above serves only the checks; the repository receives e-mail and name as typed.
    auto run = busy(m_repository.createStaff(email, name, password));
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<QString>> StaffController::deleteStaff(StaffMember member) {
    auto run = busy(m_repository.deleteStaff(member));
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<QString>> StaffController::sendPasswordResetEmail(StaffMember member) {
    auto run = busy(m_repository.sendPasswordResetEmail(member));
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<QString>> StaffController::setAllowMarkAsDelivered(bool value,
                                                                             StaffMember member) {
    try {
        auto change = m_repository.setAllowMarkAsDelivered(value, member.id);
        co_await std::move(change);
    } catch (const std::exception& error) {
        co_return errorMessage(error, ExceptionPrefix::firstOccurrence);
    }
    co_return std::nullopt;
}

ui::Subscription StaffController::watchStaff(std::function<void(const QList<StaffMember>&)> onData,
                                             std::function<void(const QString&)> onError) {
    return m_repository.watchStaff(std::move(onData), std::move(onError));
}

ui::Subscription
StaffController::watchRestaurantUsers(std::function<void(const QList<StaffMember>&)> onData,
                                      std::function<void(const QString&)> onError) {
    return m_repository.watchRestaurantUsers(std::move(onData), std::move(onError));
}

} // namespace velmora
