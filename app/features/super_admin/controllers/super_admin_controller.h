#pragma once

#include "app/core/models/user_profile.h"
#include "app/features/super_admin/repositories/super_admin_repository.h"
#include "app/records/restaurant.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class UserRepository;

enum class AdminAssignmentMode { createNew, assignExisting };

// "AdminAssignmentMode." and the member name.
QString adminAssignmentModeText(AdminAssignmentMode mode);

// The admin part of a restaurant form, as the screen holds it when the form is submitted.
struct AdminAssignmentInput {
    AdminAssignmentMode mode = AdminAssignmentMode::createNew;
    QString name;
    QString email;
    QString password;
    std::optional<UserProfile> existingAdmin;
    // An admin must be given (creation, the Assign Admin screen) or may be left out (editing).
    bool required = false;
    // How many admins the screen offered for assignment.
    int availableAdminCount = 0;

    // Something was typed into the new-admin fields.
    bool createStarted() const;
    // The admin part is to be carried out.
    bool shouldApply() const;
    // Nothing when acceptable, else the message to show.
    std::optional<QString> validate() const;
};

struct CreateRestaurantResult {
    std::optional<QString> error;
    bool restaurantCreated = false;
};

// Nothing when the profile is acceptable, else the first message: the name, then mobile 1, then
// mobiles 2 and 3 when given.
std::optional<QString> validateRestaurantForm(const QString& mobile1, const QString& mobile2,
                                              const QString& mobile3, const QString& name);
// Digits only; twelve digits beginning with 91 lose the 91, so stored numbers are ten digits.
QString normalizeRestaurantMobile(const QString& text);

// An image file's bytes as the console uploads them: decoded, scaled down to at most 1200
// pixels wide and encoded as PNG. Fails with AppError when the bytes are not an image.
QByteArray restaurantImagePng(const QByteArray& fileBytes);

// The uploads of a restaurant's logo ("logo.png" into "/restaurant-logos/<id>") and payment QR
// image ("qr.png" into "/restaurant-qr-codes/<id>"); the URL of the stored file.
[[nodiscard]] QCoro::Task<QString> uploadRestaurantLogo(QByteArray bytes, QString restaurantId);
[[nodiscard]] QCoro::Task<QString> uploadRestaurantQrCode(QByteArray bytes, QString restaurantId);

// Everything the super-admin console does: the live lists of every restaurant and every
// restaurant admin, and the console's actions. The create, update and admin actions never
// fail: they return the message to show (nothing on success). isLoading is true while one of
// them runs, and the console's submit buttons are disabled meanwhile.
//
// Threading: GUI thread only.
class SuperAdminController : public ui::Service {
public:
    using ImageUpload = std::function<QCoro::Task<QString>(QByteArray bytes, QString restaurantId)>;

    SuperAdminController(SuperAdminRepository& repository, UserRepository& users,
                         ImageUpload logoUpload = uploadRestaurantLogo,
                         ImageUpload qrUpload = uploadRestaurantQrCode);

    ui::Observable<QList<Restaurant>> restaurants;
    ui::Observable<QList<UserProfile>> admins;
    ui::Observable<bool> isLoading{false};

    // Starts both live lists; a failing list keeps its last content.
    void onInit() override;
    void onClose() override;

    [[nodiscard]] QCoro::Task<CreateRestaurantResult>
    createRestaurant(QString address, AdminAssignmentInput admin, std::optional<QByteArray> logo,
                     QString mobile1, QString mobile2, QString mobile3, QString name,
                     std::optional<QByteArray> qrCode);
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    updateRestaurant(QString address, AdminAssignmentInput admin, std::optional<QByteArray> logo,
                     QString mobile1, QString mobile2, QString mobile3, QString name,
                     std::optional<QByteArray> qrCode, bool removeLogo, bool removeQrCode,
                     Restaurant restaurant);
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    createRestaurantAdmin(QString email, QString name, QString password, QString restaurantId);
    [[nodiscard]] QCoro::Task<std::optional<QString>> assignExistingAdmin(UserProfile admin,
                                                                          QString restaurantId);
    [[nodiscard]] QCoro::Task<std::optional<QString>> deleteRestaurantAdmin(UserProfile admin,
                                                                            QString restaurantId);
    // Store errors reach the caller.
    [[nodiscard]] QCoro::Task<void> activateRestaurant(QString restaurantId);
    [[nodiscard]] QCoro::Task<void> deactivateRestaurant(QString restaurantId);
    // Asks with the logout confirmation, then signs out.
    [[nodiscard]] QCoro::Task<void> signOut();

    QList<UserProfile> adminsForRestaurant(const QString& restaurantId) const;
    // The active admins' display names joined with ", ", or "None".
    QString adminSummaryForRestaurant(const QString& restaurantId) const;
    QList<UserProfile> adminsAvailableToAssign(const QString& restaurantId) const;
    QString restaurantNamesFor(const UserProfile& admin) const;

    // The trimmed name when not empty, else the e-mail.
    static QString displayName(const UserProfile& admin);

private:
    QCoro::Task<std::optional<QString>> applyAdminAssignment(AdminAssignmentInput input,
                                                             QString restaurantId);

    SuperAdminRepository& m_repository;
    UserRepository& m_users;
    ImageUpload m_logoUpload;
    ImageUpload m_qrUpload;
    ui::SubscriptionBag m_subscriptions;
};

} // namespace velmora
