/*
 * Builds a settings page with two cards: a minute limit that is loaded once and saved on request,
 * and a user list rebuilt from live snapshots. The constructor creates the widgets first, then
 * subscribes to the users and starts the load, because the results are written straight into those
 * widgets. Limit changes go through SettingsController, switch changes through StaffController.
 * Work that can finish late carries a watch from m_lifetime, which tells whether the page is still
 * there.
 */
#include "app/features/settings/views/settings_permissions_section_page.h"

#include "app/features/settings/controllers/settings_controller.h"
#include "app/features/settings/controllers/staff_controller.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "SettingsPermissionsSectionPage";

} // namespace

SettingsPermissionsSectionPage::SettingsPermissionsSectionPage(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Permissions"), BackArrow::shown, parent)
    , m_controller(ui::Registry::find<SettingsController>())
    , m_staff(ui::Registry::find<StaffController>()) {
    // The time limit.
    auto* limit = new QWidget(this);
    auto* limitLayout = new QVBoxLayout(limit);
    limitLayout->setContentsMargins(16, 14, 16, 14);
    limitLayout->setSpacing(10);
    limitLayout->addWidget(settingsHeading(
        QStringLiteral("Staff edit/delete time limit"),
        QStringLiteral("Minutes staff can edit/delete the latest order after it is placed (0 = "
                       "staff cannot edit or delete). Admins are never restricted."),
        limit));
    limitLayout->addWidget(AppStyle::label(QStringLiteral("Time limit (minutes)"),
                                           MyFont::semiBold(AppColors::navy, 12), limit));
    m_limitField = new QLineEdit(limit);
    m_limitField->setObjectName(QStringLiteral("limitField"));
    m_limitField->setPlaceholderText(QStringLiteral("e.g. 10"));
    // Nine digits reach 999999999 at most, which fits a 32-bit int (up to 2147483647), so a typed
    // number cannot overflow in parseMinutes(). Letters can still be typed; save() turns them
    // down.
    m_limitField->setMaxLength(9);
    m_limitField->setStyleSheet(settingsFieldStyle());
    limitLayout->addWidget(m_limitField);
    m_saveButton = new SettingsSaveButton(QStringLiteral("Save"), limit);
    m_saveButton->setObjectName(QStringLiteral("saveLimitButton"));
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { save(); });
    // callNow sets the button at once, so a page opened while the controller is still saving
    // starts with the button in its saving state.
    m_controller.isSavingStaffLimit.bind(
        this, [button = m_saveButton](bool saving) { button->setSaving(saving); },
        ui::Observable<bool>::Initial::callNow);
    limitLayout->addWidget(m_saveButton, 0, Qt::AlignRight);
    addToBody(new SettingsGroupedSection({limit}, this));

    // Mark as delivered, user by user.
    auto* delivered = new QWidget(this);
    auto* deliveredLayout = new QVBoxLayout(delivered);
    // No side margins here, so that user rows and dividers can span the card; the heading and the
    // message bring their own 16 pixels.
    deliveredLayout->setContentsMargins(0, 14, 0, 8);
    deliveredLayout->setSpacing(8);
    auto* deliveredHeading = settingsHeading(
        QStringLiteral("Allow Mark as Delivered"),
        QStringLiteral("When enabled for a user, they can mark paid orders as delivered. Off by "
                       "default for everyone."),
        delivered);
    deliveredHeading->setContentsMargins(16, 0, 16, 0);
    deliveredLayout->addWidget(deliveredHeading);
    m_usersStack = new QStackedWidget(delivered);
    m_usersStack->setObjectName(QStringLiteral("usersStack"));
    auto* spinnerPage = new QWidget(m_usersStack);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new ui::Spinner(spinnerPage, AppColors::accent, 24);
    spinner->setObjectName(QStringLiteral("usersSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The first page added to a QStackedWidget becomes the current one, so the spinner shows until
    // a snapshot or an error switches pages.
    m_usersStack->addWidget(spinnerPage);
    m_usersMessage = new QLabel(m_usersStack);
    m_usersMessage->setObjectName(QStringLiteral("usersMessage"));
    m_usersMessage->setWordWrap(true);
    m_usersMessage->setContentsMargins(16, 8, 16, 8);
    m_usersStack->addWidget(m_usersMessage);
    m_usersList = new QWidget(m_usersStack);
    m_usersLayout = new QVBoxLayout(m_usersList);
    m_usersLayout->setContentsMargins(0, 0, 0, 0);
    m_usersLayout->setSpacing(0);
    m_usersStack->addWidget(m_usersList);
    deliveredLayout->addWidget(m_usersStack);
    addToBody(new SettingsGroupedSection({delivered}, this));

    auto watch = m_lifetime.watch();
    // Both callbacks write to the stack built above, so the subscription must not start earlier.
    // They test the watch before using the captured page pointer.
    m_usersWatch = m_staff.watchRestaurantUsers(
        [this, watch](const QList<StaffMember>& users) {
            if (watch) {
                showUsers(users);
            }
        },
        [this, watch](const QString& message) {
            if (watch) {
                showError(message);
            }
        });
    loadFields();
}

SettingsPermissionsSectionPage::~SettingsPermissionsSectionPage() {
    // The destructor body runs before members and child widgets are destroyed, so the subscription
    // ends while the widgets its callbacks use still exist.
    m_usersWatch.cancel();
}

ui::RouteSpec SettingsPermissionsSectionPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName),
                         [] { return new SettingsPermissionsSectionPage; }};
}

// Accepts what QString::toInt reads in base 10: " 15 " gives 15, while "", "1.5" and "abc" give
// none. "-5" gives -5, so refusing negative numbers is left to save().
std::optional<int> SettingsPermissionsSectionPage::parseMinutes(const QString& text) {
    // toInt also returns 0 on failure, and 0 is a real limit here (staff cannot edit), so the flag
    // is needed to tell the two apart.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

void SettingsPermissionsSectionPage::loadFields() {
    auto watch = m_lifetime.watch();
    // The coroutine lambda takes parameters instead of captures: captures would die with the
    // temporary lambda when this statement ends, while parameters are kept in the coroutine's
    // frame.
    runDetached(
        [](SettingsPermissionsSectionPage* page, LifetimeGuard::Watch alive,
           SettingsController& c) -> QCoro::Task<void> {
            co_await c.loadStaffPermissionSettings();
            // The page can be closed during the wait. If the load throws, this point is not
            // reached and the field keeps its text.
            if (alive) {
                page->m_limitField->setText(QString::number(c.staffEditDeleteLimitMinutes.value()));
            }
        }(this, watch, m_controller),
        QString::fromLatin1(kTag), QStringLiteral("Loading the time limit"));
}

void SettingsPermissionsSectionPage::save() {
    // A click during a running save is dropped, before the field is even read.
    if (m_controller.isSavingStaffLimit.value()) {
        return;
    }
    const auto minutes = parseMinutes(m_limitField->text());
    // The empty optional is tested first, so the dereference is valid. 0 passes, -1 is refused.
    if (!minutes || *minutes < 0) {
        showSettingsMessage(QString::fromLatin1(kInvalidMinutes), SettingsMessageTone::plain);
        return;
    }
    auto save = m_controller.saveStaffEditDeleteLimit(*minutes);
    runSettingsSave(std::move(save), m_lifetime.watch(), QString::fromLatin1(kSaved),
                    QString::fromLatin1(kSaveFailed), QString::fromLatin1(kTag));
}

void SettingsPermissionsSectionPage::showUsers(const QList<StaffMember>& users) {
    // A snapshot can arrive while a row's switch is still handling its click: the old rows
    // leave at once but are destroyed later.
    while (auto* item = m_usersLayout->takeAt(0)) {
        // takeAt() hands over the layout item but leaves the widget a child of the list, so the
        // widget has to be detached and destroyed separately. Dividers are cleared the same way as
        // rows.
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // The item belongs to the caller after takeAt(); deleting it does not delete its widget.
        delete item;
    }
    if (users.isEmpty()) {
        m_usersMessage->setText(QString::fromLatin1(kNoUsers));
        // The label is shared with showError(), so the colour is set again here or an earlier
        // error's colour would stay.
        m_usersMessage->setStyleSheet(MyFont::regular(14, AppColors::muted).styleSheet());
        m_usersStack->setCurrentWidget(m_usersMessage);
        return;
    }
    for (int i = 0; i < users.size(); ++i) {
        // Dividers go between rows only: three users give five widgets, row, divider, row,
        // divider, row.
        if (i > 0) {
            m_usersLayout->addWidget(settingsDivider(m_usersList));
        }
        m_usersLayout->addWidget(userRow(users[i]));
    }
    m_usersStack->setCurrentWidget(m_usersList);
}

void SettingsPermissionsSectionPage::showError(const QString& message) {
    // The rows of the last snapshot stay in the hidden list page; the next showUsers() clears them
    // and switches away from the error.
    m_usersMessage->setText(message);
    m_usersMessage->setStyleSheet(MyFont::regular(14, AppColors::error).styleSheet());
    m_usersStack->setCurrentWidget(m_usersMessage);
}

QWidget* SettingsPermissionsSectionPage::userRow(const StaffMember& member) {
    auto* row = new QWidget(m_usersList);
    row->setObjectName(QStringLiteral("userRow_") + member.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    // The avatar is the name's first letter, so "maria" shows "M"; an empty name gives an empty
    // circle.
    auto* avatar =
        AppStyle::label(member.name.left(1).toUpper(), MyFont::bold(AppColors::accent, 16), row);
    avatar->setObjectName(QStringLiteral("userAvatar"));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    // Appended, not replaced, to keep the font and colour the label already has. A radius of 20 on
    // a 40 by 40 label draws a circle.
    avatar->setStyleSheet(avatar->styleSheet() +
                          QStringLiteral("QLabel#userAvatar { background: %1; border-radius: "
                                         "20px; }")
                              .arg(AppStyle::rgba(AppColors::accent, 30)));
    layout->addWidget(avatar);
    layout->addWidget(
        settingsRowTexts(member.name, member.role + QStringLiteral(" \u00B7 ") + member.email, row),
        1);
    auto* toggle = new SettingsSwitch(member.allowMarkAsDelivered, row);
    toggle->setObjectName(QStringLiteral("deliveredSwitch"));
    toggle->setFixedSize(toggle->sizeHint());
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    auto watch = m_lifetime.watch();
    // The member is captured by value because the reference ends with the snapshot, long before a
    // click. The coroutine never touches the switch, since a new snapshot may have replaced the
    // row meanwhile.
    connect(toggle, &SettingsSwitch::toggleRequested, this, [this, watch, member](bool value) {
        runDetached(
            [](LifetimeGuard::Watch alive, StaffController& staff, bool newValue,
               StaffMember who) -> QCoro::Task<void> {
                auto change = staff.setAllowMarkAsDelivered(newValue, who);
                const auto failure = co_await std::move(change);
                // A result that holds a value is the failure text; success shows no message here.
                if (failure && alive) {
                    showSettingsMessage(*failure, SettingsMessageTone::failure);
                }
            }(watch, m_staff, value, member),
            QString::fromLatin1(kTag), QStringLiteral("Changing a delivered right"));
    });
    return row;
}

} // namespace velmora
