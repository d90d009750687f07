/*
 * Checks the super-admin console's restaurant and admin forms and carries out their changes. Input
 * first passes synchronous checks that return a message before anything is written, then
 * coroutines that call the repository and the injected image uploads one after another. The live
 * lists are filled by subscriptions opened in onInit, and the const queries compute their answers
 * from whatever those lists last received. Form actions hold isLoading while they run and turn
 * exceptions into messages, whereas status changes and sign-out let exceptions travel to the
 * awaiting caller.
 */
#include "app/features/super_admin/controllers/super_admin_controller.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/repositories/user_repository.h"
#include "app/core/utils/phone_number_rule.h"
#include "app/features/zomato/services/imagekit_upload_service.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

namespace velmora {

namespace {

constexpr auto kTag = "SuperAdminController";
constexpr int kMaxImageWidth = 1200;

// Restores isLoading however an action ends.
class LoadingScope {
public:
    // Declared after validation, so a refused form never raises the flag. The object lives in the
    // coroutine frame, which keeps the flag true across each co_await. The flag is a bool and not
    // a counter, so scopes must not overlap; applyAdminAssignment opens none and relies on its
    // callers' scope.
    explicit LoadingScope(ui::Observable<bool>& flag)
        : m_flag(flag) {
        m_flag.set(true);
    }
    ~LoadingScope() { m_flag.set(false); }
    // A copy's destructor would clear the flag while the action is still running.
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    ui::Observable<bool>& m_flag;
};

// An exception text such as "Exception: Not configured" is shown without its leading "Exception:
// ".
QString shown(const std::exception& error) {
    return errorMessage(error, ExceptionPrefix::firstOccurrence);
}

// A blank field becomes an absent number rather than an empty string. Expects text that
// validateRestaurantForm has accepted: "abc" would yield an empty string here, not nullopt.
std::optional<QString> optionalMobile(const QString& text) {
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return normalizeRestaurantMobile(text);
}

// Treats a blank stored URL like a missing one; other text is returned untrimmed.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

QString adminAssignmentModeText(AdminAssignmentMode mode) {
    return mode == AdminAssignmentMode::createNew
               ? QStringLiteral("AdminAssignmentMode.createNew")
               : QStringLiteral("AdminAssignmentMode.assignExisting");
}

// Spaces alone in the name or e-mail do not count as typing, but the password is not trimmed, so a
// single space there does.
bool AdminAssignmentInput::createStarted() const {
    return !name.trimmed().isEmpty() || !email.trimmed().isEmpty() || !password.isEmpty();
}

// In assignExisting mode the required flag plays no part: a required choice left open gives false
// here and is reported by validate, which must therefore run first.
bool AdminAssignmentInput::shouldApply() const {
    if (mode == AdminAssignmentMode::assignExisting) {
        return existingAdmin.has_value();
    }
    return required || createStarted();
}

std::optional<QString> AdminAssignmentInput::validate() const {
    if (mode == AdminAssignmentMode::assignExisting) {
        if (shouldApply() || required) {
            // Tested before the missing choice, so that with nobody on offer the user is pointed
            // to creating an admin instead of being asked for an impossible selection. With three
            // on offer and none chosen, the second message appears.
            if (availableAdminCount == 0) {
                return QStringLiteral(
                    "No other active admins are available. Create a new admin instead.");
            }
            if (!existingAdmin) {
                return QStringLiteral("Select an existing admin.");
            }
        }
        return std::nullopt;
    }
    // An optional form left blank passes; once one field is filled, all three are checked.
    if (!shouldApply()) {
        return std::nullopt;
    }
    if (name.trimmed().isEmpty()) {
        return QStringLiteral("Admin name is required.");
    }
    if (email.trimmed().isEmpty()) {
        return QStringLiteral("Admin email is required.");
    }
    // Counted untrimmed: "12345" is refused and "123456" passes.
    if (password.size() < 6) {
        return QStringLiteral("Password must be at least 6 characters.");
    }
    return std::nullopt;
}

std::optional<QString> validateRestaurantForm(const QString& mobile1, const QString& mobile2,
                                              const QString& mobile3, const QString& name) {
    if (name.trimmed().isEmpty()) {
        return QStringLiteral("Restaurant name is required.");
    }
    if (auto message = PhoneNumberRule::validatePhone(mobile1)) {
        return message;
    }
    // Whitespace alone means the number was not given, so "  " passes while "12345" is refused.
    for (const QString* mobile : {&mobile2, &mobile3}) {
        if (!mobile->trimmed().isEmpty()) {
            if (auto message = PhoneNumberRule::validatePhone(*mobile)) {
                return message;
            }
        }
    }
    return std::nullopt;
}

QString normalizeRestaurantMobile(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        // Compares with ASCII digits because QChar::isDigit would also accept digits of other
        // scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    // The length is tested together with the prefix so that a ten-digit number such as 9123456789
    // keeps its leading 91. "+91 98765 43210" gives 919876543210, twelve digits, and becomes
    // 9876543210. Eleven digits, as in "09876543210", stay unchanged; validation refuses those
    // beforehand.
    if (digits.size() == 12 && digits.startsWith(QLatin1String("91"))) {
        digits.remove(0, 2);
    }
    return digits;
}

QByteArray restaurantImagePng(const QByteArray& fileBytes) {
    QImage image;
    // The format is detected from the bytes, so no file name or extension is needed.
    if (fileBytes.isEmpty() || !image.loadFromData(fileBytes)) {
        throw AppError(QStringLiteral("The file is not an image."));
    }
    // The height follows the width, so 3000 x 600 becomes 1200 x 240. Narrower images keep their
    // size and are never enlarged.
    if (image.width() > kMaxImageWidth) {
        image = image.scaledToWidth(kMaxImageWidth, Qt::SmoothTransformation);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named explicitly because a buffer has no file extension to derive it from.
    if (!image.save(&buffer, "PNG")) {
        throw AppError(QStringLiteral("The image could not be encoded."));
    }
    return png;
}

// An exception from the service passes through co_await to whoever awaits this task;
// createRestaurant and updateRestaurant turn it into a message.
QCoro::Task<QString> uploadRestaurantLogo(QByteArray bytes, QString restaurantId) {
    QCoro::Task<ImageKitUploadResult> upload = ImageKitUploadService::uploadRestaurantImage(
        std::move(bytes), QStringLiteral("logo.png"), ImageKitUploadService::kRestaurantLogoFolder,
        restaurantId);
    const ImageKitUploadResult stored = co_await std::move(upload);
    co_return stored.url;
}

QCoro::Task<QString> uploadRestaurantQrCode(QByteArray bytes, QString restaurantId) {
    QCoro::Task<ImageKitUploadResult> upload = ImageKitUploadService::uploadRestaurantImage(
        std::move(bytes), QStringLiteral("qr.png"), ImageKitUploadService::kRestaurantQrFolder,
        restaurantId);
    const ImageKitUploadResult stored = co_await std::move(upload);
    co_return stored.url;
}

// Both repositories are held by reference and must outlive the controller. An upload function may
// be empty as long as no image of its kind is submitted, since it is called only for non-empty
// bytes.
SuperAdminController::SuperAdminController(SuperAdminRepository& repository, UserRepository& users,
                                           ImageUpload logoUpload, ImageUpload qrUpload)
    : m_repository(repository)
    , m_users(users)
    , m_logoUpload(std::move(logoUpload))
    , m_qrUpload(std::move(qrUpload)) {}

void SuperAdminController::onInit() {
    // Builds one error callback per list. Only the label's pointer is captured, which works
    // because the labels are string literals.
    const auto logFailure = [](const char* list) {
        return [list](const QString& message) {
            debugLog(QString::fromLatin1(kTag),
                     QStringLiteral("The %1 list stopped: %2").arg(QLatin1String(list), message));
        };
    };
    // The callbacks capture this, so their subscriptions are kept in m_subscriptions and must not
    // outlive the controller.
    m_subscriptions += m_repository.watchRestaurants(
        [this](const QList<Restaurant>& list) { restaurants.set(list); }, logFailure("restaurant"));
    m_subscriptions += m_repository.watchRestaurantAdmins(
        [this](const QList<UserProfile>& list) { admins.set(list); }, logFailure("admin"));
}

// Drops both subscriptions; the lists themselves keep their last content.
void SuperAdminController::onClose() {
    m_subscriptions.clear();
}

QString SuperAdminController::displayName(const UserProfile& admin) {
    // A missing name counts as an empty one, and " Ana " is shown as "Ana".
    const QString name = admin.name.value_or(QString()).trimmed();
    return name.isEmpty() ? admin.email : name;
}

// Inactive admins are included, in the order of the live list; adminSummaryForRestaurant filters
// them out itself.
QList<UserProfile> SuperAdminController::adminsForRestaurant(const QString& restaurantId) const {
    QList<UserProfile> result;
    for (const UserProfile& admin : admins.value()) {
        if (admin.managesRestaurant(restaurantId)) {
            result.append(admin);
        }
    }
    return result;
}

QString SuperAdminController::adminSummaryForRestaurant(const QString& restaurantId) const {
    QStringList names;
    for (const UserProfile& admin : adminsForRestaurant(restaurantId)) {
        if (admin.active) {
            names.append(displayName(admin));
        }
    }
    return names.isEmpty() ? QStringLiteral("None") : names.join(QStringLiteral(", "));
}

// Someone who manages other restaurants still qualifies; only inactive admins and those already
// managing this one are left out.
QList<UserProfile>
SuperAdminController::adminsAvailableToAssign(const QString& restaurantId) const {
    QList<UserProfile> result;
    for (const UserProfile& admin : admins.value()) {
        if (admin.active && !admin.managesRestaurant(restaurantId)) {
            result.append(admin);
        }
    }
    return result;
}

QString SuperAdminController::restaurantNamesFor(const UserProfile& admin) const {
    QStringList names;
    for (const QString& id : admin.assignedRestaurantIds()) {
        const auto& list = restaurants.value();
        const auto it = std::find_if(list.cbegin(), list.cend(),
                                     [&](const Restaurant& r) { return r.id == id; });
        // The two lists arrive independently, so an id may have no matching restaurant yet; the id
        // itself then stands in for the name.
        names.append(it == list.cend() ? id : it->name);
    }
    return names.join(QStringLiteral(", "));
}

// Shared last step of the create, update and new-admin actions. It reports failures as a returned
// message and does not throw them, so callers can await it outside their try blocks. Parameters
// are taken by value because the coroutine needs them after it suspends.
QCoro::Task<std::optional<QString>>
SuperAdminController::applyAdminAssignment(AdminAssignmentInput input, QString restaurantId) {
    try {
        if (input.mode == AdminAssignmentMode::createNew) {
            QCoro::Task<void> creating = m_repository.createRestaurantAdmin(
                input.email, input.name, input.password, restaurantId);
            co_await std::move(creating);
        } else if (input.existingAdmin) {
            QCoro::Task<void> assigning =
                m_repository.assignAdminToRestaurant(*input.existingAdmin, restaurantId);
            co_await std::move(assigning);
        } else {
            co_return QStringLiteral("Select an existing admin.");
        }
    } catch (const std::exception& error) {
        co_return shown(error);
    }
    co_return std::nullopt;
}

// The restaurant is written first because the uploads need its id, then the images, then the
// admin. A failing step ends the sequence but does not undo the earlier ones, which is why the
// result carries restaurantCreated beside the error.
QCoro::Task<CreateRestaurantResult> SuperAdminController::createRestaurant(
    QString address, AdminAssignmentInput admin, std::optional<QByteArray> logo, QString mobile1,
    QString mobile2, QString mobile3, QString name, std::optional<QByteArray> qrCode) {
    if (auto message = validateRestaurantForm(mobile1, mobile2, mobile3, name)) {
        co_return CreateRestaurantResult{message, false};
    }
    if (auto message = admin.validate()) {
        co_return CreateRestaurantResult{message, false};
    }
    LoadingScope loading(isLoading);
    // Declared outside the try block so the handler can tell a failure before the restaurant
    // existed from one after it.
    std::optional<QString> restaurantId;
    try {
        const QString number1 = normalizeRestaurantMobile(mobile1);
        const std::optional<QString> number2 = optionalMobile(mobile2);
        const std::optional<QString> number3 = optionalMobile(mobile3);
        QCoro::Task<QString> creating =
            m_repository.createRestaurant(address, number1, number2, number3, name);
        restaurantId = co_await std::move(creating);
        std::optional<QString> logoUrl;
        std::optional<QString> qrUrl;
        // Present but empty bytes count as no image.
        if (logo && !logo->isEmpty()) {
            QCoro::Task<QString> upload = m_logoUpload(*logo, *restaurantId);
            logoUrl = co_await std::move(upload);
        }
        if (qrCode && !qrCode->isEmpty()) {
            QCoro::Task<QString> upload = m_qrUpload(*qrCode, *restaurantId);
            qrUrl = co_await std::move(upload);
        }
        // The URLs are known only after the uploads, so they need a second write, which repeats
        // the other profile fields. Without images the first write stands alone.
        if (logoUrl || qrUrl) {
            QCoro::Task<void> update = m_repository.updateRestaurantProfile(
                address, logoUrl, number1, number2, number3, name.trimmed(), qrUrl, *restaurantId);
            co_await std::move(update);
        }
    } catch (const std::exception& error) {
        // A failed logo upload lands here with the id set: the restaurant stays, the result says
        // so, and the admin step is not reached.
        if (restaurantId) {
            co_return CreateRestaurantResult{
                QStringLiteral("Restaurant was created, but setup did not finish: ") + shown(error),
                true};
        }
        co_return CreateRestaurantResult{shown(error), false};
    }
    if (admin.shouldApply()) {
        QCoro::Task<std::optional<QString>> applying = applyAdminAssignment(admin, *restaurantId);
        if (auto message = co_await std::move(applying)) {
            co_return CreateRestaurantResult{
                QStringLiteral("Restaurant was created, but the admin was not assigned: ") +
                    *message,
                true};
        }
    }
    co_return CreateRestaurantResult{std::nullopt, true};
}

// The URLs to keep come from the restaurant argument, not from the live list, so the caller must
// pass a current record.
QCoro::Task<std::optional<QString>> SuperAdminController::updateRestaurant(
    QString address, AdminAssignmentInput admin, std::optional<QByteArray> logo, QString mobile1,
    QString mobile2, QString mobile3, QString name, std::optional<QByteArray> qrCode,
    bool removeLogo, bool removeQrCode, Restaurant restaurant) {
    if (auto message = validateRestaurantForm(mobile1, mobile2, mobile3, name)) {
        co_return message;
    }
    if (auto message = admin.validate()) {
        co_return message;
    }
    LoadingScope loading(isLoading);
    try {
        // New bytes win over removeLogo, and removeLogo wins over the stored URL. With removal
        // requested and a new file given, the new file's URL is saved; with removal alone, the URL
        // is absent from the write.
        std::optional<QString> logoUrl = removeLogo ? std::nullopt : nonEmpty(restaurant.logoUrl);
        if (logo && !logo->isEmpty()) {
            QCoro::Task<QString> upload = m_logoUpload(*logo, restaurant.id);
            logoUrl = co_await std::move(upload);
        }
        // Same precedence as for the logo.
        std::optional<QString> qrUrl = removeQrCode ? std::nullopt : nonEmpty(restaurant.qrCodeUrl);
        if (qrCode && !qrCode->isEmpty()) {
            QCoro::Task<QString> upload = m_qrUpload(*qrCode, restaurant.id);
            qrUrl = co_await std::move(upload);
        }
        // Runs after both uploads, so a failed upload leaves the stored profile as it was.
        QCoro::Task<void> update = m_repository.updateRestaurantProfile(
            address, logoUrl, normalizeRestaurantMobile(mobile1), optionalMobile(mobile2),
            optionalMobile(mobile3), name, qrUrl, restaurant.id);
        co_await std::move(update);
    } catch (const std::exception& error) {
        co_return shown(error);
    }
    // The details are already saved at this point, so a failure here is worded as a partial
    // success.
    if (admin.shouldApply()) {
        QCoro::Task<std::optional<QString>> applying = applyAdminAssignment(admin, restaurant.id);
        if (auto message = co_await std::move(applying)) {
            co_return QStringLiteral(
                "Restaurant details were saved, but the admin was not assigned: ") +
                *message;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>>
SuperAdminController::createRestaurantAdmin(QString email, QString name, QString password,
                                            QString restaurantId) {
    AdminAssignmentInput input;
    input.mode = AdminAssignmentMode::createNew;
    input.name = name;
    input.email = email;
    input.password = password;
    // Without this, blank fields would count as an optional admin left out and pass validation.
    input.required = true;
    if (auto message = input.validate()) {
        co_return message;
    }
    LoadingScope loading(isLoading);
    QCoro::Task<std::optional<QString>> applying = applyAdminAssignment(input, restaurantId);
    co_return co_await std::move(applying);
}

// Has no form checks of its own; the caller supplies the chosen admin.
QCoro::Task<std::optional<QString>>
SuperAdminController::assignExistingAdmin(UserProfile admin, QString restaurantId) {
    LoadingScope loading(isLoading);
    try {
        QCoro::Task<void> assigning = m_repository.assignAdminToRestaurant(admin, restaurantId);
        co_await std::move(assigning);
    } catch (const std::exception& error) {
        co_return shown(error);
    }
    co_return std::nullopt;
}

// Does not touch the admins list; a change shows there when the subscription delivers it.
QCoro::Task<std::optional<QString>>
SuperAdminController::deleteRestaurantAdmin(UserProfile admin, QString restaurantId) {
    LoadingScope loading(isLoading);
    try {
        QCoro::Task<void> removing = m_repository.deleteRestaurantAdmin(admin, restaurantId);
        co_await std::move(removing);
    } catch (const std::exception& error) {
        co_return shown(error);
    }
    co_return std::nullopt;
}

// Opens no LoadingScope, so isLoading stays unchanged during the write.
QCoro::Task<void> SuperAdminController::activateRestaurant(QString restaurantId) {
    QCoro::Task<void> change =
        m_repository.setRestaurantStatus(restaurantId, RestaurantStatus::active);
    co_await std::move(change);
}

QCoro::Task<void> SuperAdminController::deactivateRestaurant(QString restaurantId) {
    QCoro::Task<void> change =
        m_repository.setRestaurantStatus(restaurantId, RestaurantStatus::deactivated);
    co_await std::move(change);
}

QCoro::Task<void> SuperAdminController::signOut() {
    QCoro::Task<bool> asking = AuthNavigation::confirmLogout();
    // A declined confirmation ends here, with the session untouched.
    if (!co_await std::move(asking)) {
        co_return;
    }
    QCoro::Task<void> signingOut = m_users.signOut();
    co_await std::move(signingOut);
}

} // namespace velmora
