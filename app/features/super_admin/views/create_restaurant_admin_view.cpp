/*
 * Lets the super admin give one restaurant an admin, either by creating a login or by choosing an
 * existing account. The section widget collects the choice, submit() validates it and hands it to
 * the controller in a detached coroutine, and the page closes on success. The list of candidates
 * follows the controller's admins while the page is open.
 */
#include "app/features/super_admin/views/create_restaurant_admin_view.h"

#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/super_admin/widgets/restaurant_admin_assign_section.h"
#include "app/features/super_admin/widgets/restaurant_profile_fields.h"
#include "platform/common/detached_task.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "CreateRestaurantAdminView";

QString submitLabel(AdminAssignmentMode mode) {
    return mode == AdminAssignmentMode::assignExisting ? QStringLiteral("Assign Existing Admin")
                                                       : QStringLiteral("Create Restaurant Admin");
}

} // namespace

CreateRestaurantAdminView::CreateRestaurantAdminView(Restaurant restaurant, QWidget* parent)
    : ConsolePage(QStringLiteral("Assign Admin – ") + restaurant.name,
                  QStringLiteral("CreateRestaurantAdminView"), parent)
    , m_restaurant(std::move(restaurant)) {
    SuperAdminController& console = controller();
    m_admin = new RestaurantAdminAssignSection(
        true, [&console](const UserProfile& admin) { return console.restaurantNamesFor(admin); },
        bodyWidget());
    body()->addWidget(m_admin);
    // The callback ignores the list it is given and asks the controller for the admins that this
    // restaurant can still get. It also runs once right away, so the section is filled before the
    // next change arrives.
    console.admins.bind(
        m_admin,
        [this](const QList<UserProfile>&) {
            m_admin->setAdmins(controller().adminsAvailableToAssign(m_restaurant.id));
        },
        ui::Observable<QList<UserProfile>>::Initial::callNow);
    body()->addSpacing(8);
    // The label depends on the section's current mode, so the section has to exist first;
    // modeChanged keeps the text in step afterwards.
    m_submit = superAdminSubmitButton(console, submitLabel(m_admin->mode()), bodyWidget());
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_admin, &RestaurantAdminAssignSection::modeChanged, this,
            [this](AdminAssignmentMode mode) {
                setSuperAdminSubmitLabel(m_submit, submitLabel(mode));
            });
    body()->addWidget(m_submit);
    body()->addStretch(1);
}

// The builder keeps its own copy of the restaurant, so it can run after the caller's object is
// gone.
ui::RouteSpec CreateRestaurantAdminView::route(const Restaurant& restaurant) {
    return ui::RouteSpec{QString::fromLatin1(kRouteName),
                         [restaurant] { return new CreateRestaurantAdminView(restaurant); }};
}

void CreateRestaurantAdminView::submit() {
    // Counted at the click, not when the page opened, because the live list may have changed since
    // then.
    const int available =
        static_cast<int>(controller().adminsAvailableToAssign(m_restaurant.id).size());
    const AdminAssignmentInput input = m_admin->input(available);
    if (auto message = input.validate()) {
        showConsoleMessage(*message);
        return;
    }
    // The lambda captures nothing and takes its data as parameters, which are kept in the
    // coroutine. Captures would be destroyed with the temporary lambda while the coroutine is
    // still waiting for the store.
    runDetached(
        [](CreateRestaurantAdminView* self, LifetimeGuard::Watch alive,
           SuperAdminController& console, AdminAssignmentInput admin,
           Restaurant restaurant) -> QCoro::Task<void> {
            std::optional<QString> failure;
            if (admin.mode == AdminAssignmentMode::createNew) {
                QCoro::Task<std::optional<QString>> creating = console.createRestaurantAdmin(
                    admin.email, admin.name, admin.password, restaurant.id);
                failure = co_await std::move(creating);
            } else {
                // This branch needs existingAdmin to hold a value; the input has already passed
                // validate() when it gets here.
                QCoro::Task<std::optional<QString>> assigning =
                    console.assignExistingAdmin(*admin.existingAdmin, restaurant.id);
                failure = co_await std::move(assigning);
            }
            // The page can be closed during the wait, and `self` would then dangle, so this check
            // comes before any use of it. The change itself is not undone; only the message and
            // the closing are skipped.
            if (!alive) {
                co_return;
            }
            // A failure leaves the page open with its input, so the user can correct it and submit
            // again.
            if (failure) {
                showConsoleMessage(*failure, true);
                co_return;
            }
            showConsoleMessage(admin.mode == AdminAssignmentMode::createNew
                                   ? QStringLiteral("Restaurant admin created successfully.")
                                   : SuperAdminController::displayName(*admin.existingAdmin) +
                                         QStringLiteral(" can now manage ") + restaurant.name +
                                         QStringLiteral(" with the same login."));
            self->close();
        }(this, m_lifetime.watch(), controller(), input, m_restaurant),
        QString::fromLatin1(kTag));
}

} // namespace velmora
