/*
 * Collects the data of a new restaurant and its first admin and sends everything to the controller
 * in one call. Picked images stay in memory as bytes until submit() passes them on, so leaving the
 * page discards them. The result tells a full failure from one where the restaurant already
 * exists, and that decides whether the page stays open.
 */
#include "app/features/super_admin/views/create_restaurant_view.h"

#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/super_admin/widgets/restaurant_admin_assign_section.h"
#include "platform/common/detached_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "CreateRestaurantView";

// Keeps the order of the given list, so the candidates appear as the controller sorted them.
QList<UserProfile> activeAdmins(const QList<UserProfile>& admins) {
    QList<UserProfile> active;
    for (const UserProfile& admin : admins) {
        if (admin.active) {
            active.append(admin);
        }
    }
    return active;
}

} // namespace

CreateRestaurantView::CreateRestaurantView(QWidget* parent)
    : ConsolePage(QStringLiteral("Create Restaurant"), QStringLiteral("CreateRestaurantView"),
                  parent) {
    m_form = addRestaurantFormParts(body(), bodyWidget());
    // Picking only stores the bytes and refreshes the preview. The second argument of setImage is
    // empty because a new restaurant has no stored image address to fall back on.
    connect(m_form.logo, &RestaurantLogoPicker::picked, this, [this](const QByteArray& png) {
        m_logo = png;
        m_form.logo->setImage(m_logo, std::nullopt);
    });
    // Resetting the bytes makes submit() pass no logo, the same as if none had been picked.
    connect(m_form.logo, &RestaurantLogoPicker::removed, this, [this] {
        m_logo.reset();
        m_form.logo->setImage(std::nullopt, std::nullopt);
    });
    connect(m_form.qrCode, &RestaurantLogoPicker::picked, this, [this](const QByteArray& png) {
        m_qrCode = png;
        m_form.qrCode->setImage(m_qrCode, std::nullopt);
    });
    connect(m_form.qrCode, &RestaurantLogoPicker::removed, this, [this] {
        m_qrCode.reset();
        m_form.qrCode->setImage(std::nullopt, std::nullopt);
    });
    SuperAdminController& console = controller();
    m_admin = new RestaurantAdminAssignSection(
        true, [&console](const UserProfile& admin) { return console.restaurantNamesFor(admin); },
        bodyWidget());
    body()->addWidget(m_admin);
    // The restaurant has no id yet, so nobody can be assigned to it already and every active admin
    // is a candidate. The other pages filter by restaurant instead.
    console.admins.bind(
        m_admin,
        [this](const QList<UserProfile>& admins) { m_admin->setAdmins(activeAdmins(admins)); },
        ui::Observable<QList<UserProfile>>::Initial::callNow);
    body()->addSpacing(8);
    auto* submitButton =
        superAdminSubmitButton(console, QStringLiteral("Create Restaurant"), bodyWidget());
    connect(submitButton, &QPushButton::clicked, this, [this] { submit(); });
    body()->addWidget(submitButton);
    body()->addStretch(1);
}

ui::RouteSpec CreateRestaurantView::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new CreateRestaurantView; }};
}

void CreateRestaurantView::submit() {
    // Stops before anything is sent when the form's own check fails.
    if (!m_form.validate()) {
        return;
    }
    // Uses the same filter as the list shown in the section, so the count matches what the user
    // could choose from.
    const int available = static_cast<int>(activeAdmins(controller().admins.value()).size());
    const AdminAssignmentInput admin = m_admin->input(available);
    // The values are copied into the coroutine's parameters at the click, so editing the form
    // during the wait does not change what is being saved.
    runDetached(
        [](CreateRestaurantView* self, LifetimeGuard::Watch alive, SuperAdminController& console,
           QString address, AdminAssignmentInput input, std::optional<QByteArray> logo,
           QString mobile1, QString mobile2, QString mobile3, QString name,
           std::optional<QByteArray> qr) -> QCoro::Task<void> {
            QCoro::Task<CreateRestaurantResult> creating =
                console.createRestaurant(address, input, logo, mobile1, mobile2, mobile3, name, qr);
            const CreateRestaurantResult result = co_await std::move(creating);
            // After the wait the page may be gone; returning here keeps `self` from being used,
            // while the restaurant stays created.
            if (!alive) {
                co_return;
            }
            // No error means that both the restaurant and its admin were handled; the branches
            // differ only in the message.
            if (!result.error) {
                if (input.mode == AdminAssignmentMode::assignExisting && input.existingAdmin) {
                    const QString who = SuperAdminController::displayName(*input.existingAdmin);
                    showConsoleMessage(QStringLiteral("Restaurant created. ") + who +
                                       QStringLiteral(" can manage it with their current login."));
                } else {
                    showConsoleMessage(
                        QStringLiteral("Restaurant created and a new admin login was added."));
                }
                self->close();
                co_return;
            }
            showConsoleMessage(*result.error, true);
            // The restaurant may exist although a later step failed, such as adding the admin. The
            // page then closes after showing the error, because a second submit from here would
            // create another restaurant. When nothing was created it stays open for a new attempt.
            if (result.restaurantCreated) {
                self->close();
            }
        }(this, m_lifetime.watch(), controller(), m_form.addressText(), admin, m_logo,
                                         m_form.mobiles->mobile1(), m_form.mobiles->mobile2(),
                                         m_form.mobiles->mobile3(), m_form.name.edit->text(),
                                         m_qrCode),
        QString::fromLatin1(kTag));
}

} // namespace velmora
