/*
 * Edits a restaurant's profile and images and can give it another admin in the same save. The form
 * is filled from the restaurant passed in, which is a snapshot: later changes to it elsewhere do
 * not reach the open page, while the admin lists do stay live. Each image is tracked by new bytes
 * and a removal flag, which showImages() turns into the preview and submit() passes to the
 * controller.
 */
#include "app/features/super_admin/views/edit_restaurant_view.h"

#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/super_admin/widgets/restaurant_admin_assign_section.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "EditRestaurantView";

} // namespace

EditRestaurantView::EditRestaurantView(Restaurant restaurant, QWidget* parent)
    : ConsolePage(QStringLiteral("Edit Restaurant"), QStringLiteral("EditRestaurantView"), parent)
    , m_restaurant(std::move(restaurant)) {
    m_form = addRestaurantFormParts(body(), bodyWidget());
    // Absent optional values become empty text, so the fields start blank instead of keeping
    // anything else.
    m_form.name.edit->setText(m_restaurant.name);
    m_form.address->setPlainText(m_restaurant.address.value_or(QString()));
    m_form.mobiles->setValues(m_restaurant.mobile1.value_or(QString()),
                              m_restaurant.mobile2.value_or(QString()),
                              m_restaurant.mobile3.value_or(QString()));
    // Bytes and flag together describe one of three wishes: no bytes and false keeps the stored
    // logo, bytes and false replaces it, no bytes and true removes it. Picking clears the flag, so
    // removing a logo and then choosing a new one ends as a replacement.
    connect(m_form.logo, &RestaurantLogoPicker::picked, this, [this](const QByteArray& png) {
        m_logo = png;
        m_removeLogo = false;
        showImages();
    });
    // Drops a freshly picked image as well as the stored one, so the preview becomes empty instead
    // of returning to the old logo.
    connect(m_form.logo, &RestaurantLogoPicker::removed, this, [this] {
        m_logo.reset();
        m_removeLogo = true;
        showImages();
    });
    // The QR code follows the same rules with its own pair of members, so changing one image does
    // not affect the other.
    connect(m_form.qrCode, &RestaurantLogoPicker::picked, this, [this](const QByteArray& png) {
        m_qrCode = png;
        m_removeQrCode = false;
        showImages();
    });
    connect(m_form.qrCode, &RestaurantLogoPicker::removed, this, [this] {
        m_qrCode.reset();
        m_removeQrCode = true;
        showImages();
    });
    // Shows the stored images at the start, when no bytes are picked and neither flag is set.
    showImages();

    SuperAdminController& console = controller();
    m_currentAdmins =
        AppStyle::label(QString(), MyFont::semiBold(AppColors::navy, 14), bodyWidget());
    m_currentAdmins->setObjectName(QStringLiteral("currentAdminsLine"));
    m_currentAdmins->setWordWrap(true);
    body()->addSpacing(6);
    body()->addWidget(m_currentAdmins);
    m_admin = new RestaurantAdminAssignSection(
        false, [&console](const UserProfile& admin) { return console.restaurantNamesFor(admin); },
        bodyWidget());
    body()->addWidget(m_admin);
    // The callback runs at once and uses both the summary label and the section, so both must be
    // created before this call. Afterwards each change of the admins refreshes the two together,
    // and a newly assigned admin moves from the candidates to the summary.
    console.admins.bind(
        m_admin,
        [this](const QList<UserProfile>&) {
            m_currentAdmins->setText(QStringLiteral("Current admins: ") +
                                     controller().adminSummaryForRestaurant(m_restaurant.id));
            m_admin->setAdmins(controller().adminsAvailableToAssign(m_restaurant.id));
        },
        ui::Observable<QList<UserProfile>>::Initial::callNow);
    body()->addSpacing(8);
    auto* submitButton =
        superAdminSubmitButton(console, QStringLiteral("Save Changes"), bodyWidget());
    connect(submitButton, &QPushButton::clicked, this, [this] { submit(); });
    body()->addWidget(submitButton);
    body()->addStretch(1);
}

// The restaurant is copied into the builder, and the page works on that copy.
ui::RouteSpec EditRestaurantView::route(const Restaurant& restaurant) {
    return ui::RouteSpec{QString::fromLatin1(kRouteName),
                         [restaurant] { return new EditRestaurantView(restaurant); }};
}

// Passes the picked bytes along with the stored address, or with no address once removal was
// chosen. Call it after each change of the bytes or flags, since the preview does not follow them
// by itself.
void EditRestaurantView::showImages() {
    m_form.logo->setImage(m_logo, m_removeLogo ? std::nullopt : m_restaurant.logoUrl);
    m_form.qrCode->setImage(m_qrCode, m_removeQrCode ? std::nullopt : m_restaurant.qrCodeUrl);
}

void EditRestaurantView::submit() {
    if (!m_form.validate()) {
        return;
    }
    // Taken from the live list at the click, with the same filter that fills the section.
    const int available =
        static_cast<int>(controller().adminsAvailableToAssign(m_restaurant.id).size());
    const AdminAssignmentInput admin = m_admin->input(available);
    // Everything the save needs is copied into parameters, including both removal flags. Without
    // them the controller could not tell "no new image" from "delete the image", as the bytes are
    // empty in both cases.
    runDetached(
        [](EditRestaurantView* self, LifetimeGuard::Watch alive, SuperAdminController& console,
           QString address, AdminAssignmentInput input, std::optional<QByteArray> logo,
           QString mobile1, QString mobile2, QString mobile3, QString name,
           std::optional<QByteArray> qr, bool removeLogo, bool removeQr,
           Restaurant restaurant) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> updating =
                console.updateRestaurant(address, input, logo, mobile1, mobile2, mobile3, name, qr,
                                         removeLogo, removeQr, restaurant);
            const std::optional<QString> failure = co_await std::move(updating);
            // Must come before `self` is used, since the page may have been closed while the save
            // was running.
            if (!alive) {
                co_return;
            }
            // The page stays open with its text, images and flags unchanged, so pressing the
            // button again sends the same edit.
            if (failure) {
                showConsoleMessage(*failure, true);
                co_return;
            }
            // Asked first because the mode has a value even when no admin change was requested;
            // looking at the mode alone would announce an admin that was never added.
            if (!input.shouldApply()) {
                showConsoleMessage(QStringLiteral("Restaurant updated successfully."));
            } else if (input.mode == AdminAssignmentMode::assignExisting && input.existingAdmin) {
                showConsoleMessage(QStringLiteral("Restaurant updated. ") +
                                   SuperAdminController::displayName(*input.existingAdmin) +
                                   QStringLiteral(" can manage it with their current login."));
            } else {
                showConsoleMessage(
                    QStringLiteral("Restaurant updated and a new admin login was added."));
            }
            self->close();
        }(this, m_lifetime.watch(), controller(), m_form.addressText(), admin, m_logo,
                                  m_form.mobiles->mobile1(), m_form.mobiles->mobile2(),
                                  m_form.mobiles->mobile3(), m_form.name.edit->text(), m_qrCode,
                                  m_removeLogo, m_removeQrCode, m_restaurant),
        QString::fromLatin1(kTag));
}

} // namespace velmora
