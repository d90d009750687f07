/*
 * Builds the admin part of a restaurant form: two radio buttons over a two-page stack, with the
 * fields for a new login on page 0 and the existing admins on page 1. A radio change goes through
 * setMode, which swaps the page and then signals the new mode. setAdmins replaces the offered
 * list, drops a choice that is no longer in it and rebuilds the rows; picking a row copies that
 * profile into m_chosen. input() collects the state of both pages and checks nothing, so
 * validation is left to whoever receives it.
 */
#include "app/features/super_admin/widgets/restaurant_admin_assign_section.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/super_admin/widgets/restaurant_profile_fields.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Upper limit for the list's height in pixels; a longer list scrolls inside its frame.
constexpr int kMaxListHeight = 280;

// Puts a radio button above its explanation. The layout moves the radio into the new box, so the
// two mode buttons end up with different parents.
QWidget* modeChoice(QRadioButton* radio, const QString& line, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    radio->setStyleSheet(MyFont::semiBold(AppColors::navy, 14).styleSheet());
    layout->addWidget(radio);
    auto* hint = AppStyle::label(line, MyFont::regular(12, AppColors::muted), box);
    // Indents the text so that it lines up with the radio's label and not with its circle.
    hint->setContentsMargins(24, 0, 0, 0);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    return box;
}

} // namespace

// Here the required flag only picks the hint text; it is also handed on through input(), where the
// receiver can act on it.
RestaurantAdminAssignSection::RestaurantAdminAssignSection(bool required,
                                                           RestaurantNames restaurantNames,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_required(required)
    , m_restaurantNames(std::move(restaurantNames)) {
    setObjectName(QStringLiteral("adminAssignSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(
        AppStyle::label(QStringLiteral("Assign Admin"), MyFont::bold(AppColors::navy, 17), this));
    auto* hint = AppStyle::label(
        required ? QStringLiteral("Create a new login, or give this restaurant to an admin who "
                                  "already manages another one.")
                 : QStringLiteral("Optional. Add an admin now, or leave the new-admin fields "
                                  "blank to only save restaurant details."),
        MyFont::regular(13, AppColors::muted), this);
    hint->setObjectName(QStringLiteral("assignHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // Qt makes radio buttons exclusive by themselves only among siblings. These two sit in
    // separate boxes, so the group is what unchecks one when the other is chosen.
    auto* group = new QButtonGroup(this);
    m_createChoice = new QRadioButton(QStringLiteral("Create New Admin"), this);
    m_createChoice->setObjectName(QStringLiteral("createNewAdminChoice"));
    m_assignChoice = new QRadioButton(QStringLiteral("Assign Existing Admin"), this);
    m_assignChoice->setObjectName(QStringLiteral("assignExistingAdminChoice"));
    group->addButton(m_createChoice);
    group->addButton(m_assignChoice);
    // Matches the initial m_mode and comes before the connections below, so building the section
    // emits no modeChanged.
    m_createChoice->setChecked(true);
    layout->addWidget(modeChoice(
        m_createChoice, QStringLiteral("Name, email, and password. Creates a new Firebase login."),
        this));
    layout->addWidget(
        modeChoice(m_assignChoice,
                   QStringLiteral("Same login and password. No new account is created."), this));
    // A switch toggles both buttons, one off and one on. Only the one turned on acts, so setMode
    // gets the new mode and not the old one.
    connect(m_createChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            setMode(AdminAssignmentMode::createNew);
        }
    });
    connect(m_assignChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            setMode(AdminAssignmentMode::assignExisting);
        }
    });

    m_pages = new QStackedWidget(this);
    // Must be added to the stack before the list page, because setMode addresses the pages by
    // index: 0 for the fields, 1 for the list.
    auto* fields = new QWidget(m_pages);
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 4, 0, 0);
    fieldsLayout->setSpacing(4);
    m_name = addConsoleField(fieldsLayout, QStringLiteral("Admin Name *"),
                             QStringLiteral("adminNameField"), fields)
                 .edit;
    // textEdited is emitted for the user's typing but not for setText, so the correction made
    // inside the handler does not call it again.
    connect(m_name, &QLineEdit::textEdited, m_name, [field = m_name](const QString& text) {
        // Each word begins with a capital letter.
        QString capitalised = text;
        // Only lower-case letters at the start or after a space change: "ana de souza" becomes
        // "Ana De Souza", while "McKay" stays as typed. The test for i == 0 comes first, so the
        // character before the first is never read.
        for (qsizetype i = 0; i < capitalised.size(); ++i) {
            if ((i == 0 || capitalised[i - 1].isSpace()) && capitalised[i].isLower()) {
                capitalised[i] = capitalised[i].toUpper();
            }
        }
        if (capitalised != text) {
            // setText moves the cursor to the end. Putting it back lets the user go on typing in
            // the middle of a name, and the position still fits because the length has not
            // changed.
            const int cursor = field->cursorPosition();
            field->setText(capitalised);
            field->setCursorPosition(cursor);
        }
    });
    m_email = addConsoleField(fieldsLayout, QStringLiteral("Email *"),
                              QStringLiteral("adminEmailField"), fields)
                  .edit;
    // Only advises on-screen keyboards; it does not check the address.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_password = addConsoleField(fieldsLayout, QStringLiteral("Password *"),
                                 QStringLiteral("adminPasswordField"), fields)
                     .edit;
    m_password->setEchoMode(QLineEdit::Password);
    auto* eye = m_password->addAction(AppStyle::icon(AppIcon::visibility, AppColors::muted, 20),
                                      QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("passwordEye"));
    // Reads the state before the click, then sets the opposite mode and the matching icon. The
    // action belongs to the field, so both captured pointers live equally long.
    connect(eye, &QAction::triggered, m_password, [field = m_password, eye] {
        const bool hidden = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(AppStyle::icon(hidden ? AppIcon::visibilityOff : AppIcon::visibility,
                                    AppColors::muted, 20));
    });
    auto* help =
        AppStyle::label(QStringLiteral("At least 6 characters. Used only for a new login."),
                        MyFont::regular(12, AppColors::muted), fields);
    fieldsLayout->addWidget(help);
    m_pages->addWidget(fields);

    m_existing = new QWidget(m_pages);
    m_existingLayout = new QVBoxLayout(m_existing);
    m_existingLayout->setContentsMargins(0, 4, 0, 0);
    m_existingLayout->setAlignment(Qt::AlignTop);
    // The list page starts out ignored in height because the fields page is shown first; setMode
    // moves this setting to whichever page is hidden.
    m_existing->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_pages->addWidget(m_existing);
    layout->addWidget(m_pages);
    // Shows the box for an empty list at once, so the second page has content even before
    // setAdmins is called.
    renderAdmins();
}

// Can be called from code or from a radio button. From code, setChecked below fires toggled, which
// calls this method again with the same mode; as m_mode is already set, that inner call returns
// here and modeChanged goes out once.
void RestaurantAdminAssignSection::setMode(AdminAssignmentMode mode) {
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    (mode == AdminAssignmentMode::createNew ? m_createChoice : m_assignChoice)->setChecked(true);
    m_pages->setCurrentIndex(mode == AdminAssignmentMode::createNew ? 0 : 1);
    // The stack takes the height of the page shown, not of the taller one.
    for (int i = 0; i < m_pages->count(); ++i) {
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == m_pages->currentIndex()
                                                                      ? QSizePolicy::Preferred
                                                                      : QSizePolicy::Ignored);
    }
    m_pages->adjustSize();
    // Comes last, so a listener that asks for mode() or measures the section finds the new state.
    Q_EMIT modeChanged(mode);
}

// Admins are matched by uid, so the choice survives a new list in which that admin's other details
// or position have changed.
void RestaurantAdminAssignSection::setAdmins(const QList<UserProfile>& admins) {
    m_admins = admins;
    if (m_chosen && std::none_of(admins.cbegin(), admins.cend(),
                                 [&](const UserProfile& a) { return a.uid == m_chosen->uid; })) {
        m_chosen.reset();
    }
    renderAdmins();
}

// Text is passed on untrimmed, and existingAdmin can be empty even in assignExisting mode when no
// row was picked.
AdminAssignmentInput RestaurantAdminAssignSection::input(int availableAdminCount) const {
    AdminAssignmentInput result;
    result.mode = m_mode;
    result.name = m_name->text();
    result.email = m_email->text();
    result.password = m_password->text();
    result.existingAdmin = m_chosen;
    result.required = m_required;
    result.availableAdminCount = availableAdminCount;
    return result;
}

// Throws away the old content and builds the page afresh from m_admins, as either the empty box or
// the scrolling list.
void RestaurantAdminAssignSection::renderAdmins() {
    while (QLayoutItem* item = m_existingLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old widget is hidden now to keep it from
            // showing along with the new content. The layout item is not a QObject and takeAt
            // gives it up, so it is deleted directly.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_admins.isEmpty()) {
        auto* empty = AppStyle::label(
            QStringLiteral("No other active admins yet. Create a new admin instead."),
            MyFont::regular(13, AppColors::muted), m_existing);
        empty->setObjectName(QStringLiteral("noAdminsBox"));
        empty->setWordWrap(true);
        // setStyleSheet replaces the whole sheet, so the label's own font and colour are carried
        // over in front of the box style.
        empty->setStyleSheet(empty->styleSheet() +
                             QStringLiteral("QLabel#noAdminsBox { background: %1; border-radius: "
                                            "8px; padding: 14px; }")
                                 .arg(AppColors::chip.name()));
        m_existingLayout->addWidget(empty);
        return;
    }
    auto* scroll = makePageScrollArea(m_existing);
    scroll->setObjectName(QStringLiteral("existingAdminList"));
    scroll->setFrameShape(QFrame::StyledPanel);
    scroll->setStyleSheet(scroll->styleSheet() +
                          QStringLiteral("QScrollArea#existingAdminList { border: 1px solid %1; "
                                         "border-radius: 8px; background: white; }")
                              .arg(AppColors::border.name()));
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(10, 6, 10, 6);
    list->setSpacing(0);
    // Each radio has its own row as parent, so the group makes them exclusive across rows. It
    // belongs to the content widget and goes away with it at the next rebuild.
    auto* group = new QButtonGroup(content);
    for (qsizetype i = 0; i < m_admins.size(); ++i) {
        const UserProfile& admin = m_admins[i];
        if (i > 0) {
            auto* line = new QFrame(content);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::divider.name()));
            list->addWidget(line);
        }
        auto* row = new QWidget(content);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        rowLayout->setSpacing(0);
        auto* radio = new QRadioButton(SuperAdminController::displayName(admin), row);
        radio->setObjectName(QStringLiteral("existingAdmin_") + admin.uid);
        radio->setStyleSheet(MyFont::semiBold(AppColors::navy, 14).styleSheet());
        // Restores the earlier choice before toggled is connected, so a rebuild does not run the
        // selection handler.
        radio->setChecked(m_chosen && m_chosen->uid == admin.uid);
        group->addButton(radio);
        rowLayout->addWidget(radio);
        QString subtitle = admin.email;
        // Calling an empty std::function throws, so it is tested first. Without names the subtitle
        // is the e-mail alone, with no blank second line.
        const QString names = m_restaurantNames ? m_restaurantNames(admin) : QString();
        if (!names.isEmpty()) {
            subtitle += QLatin1Char('\n') + names;
        }
        auto* sub = AppStyle::label(subtitle, MyFont::regular(12, AppColors::muted), row);
        sub->setContentsMargins(24, 0, 0, 0);
        rowLayout->addWidget(sub);
        // The handler keeps a copy of the uid, because the reference into m_admins would dangle
        // once setAdmins replaces the list.
        const QString uid = admin.uid;
        connect(radio, &QRadioButton::toggled, this, [this, uid](bool on) {
            if (!on) {
                return;
            }
            // Looks the profile up in the current list, so m_chosen is a full copy that does not
            // depend on the row. If the uid is not found, the earlier choice stays.
            for (const UserProfile& candidate : m_admins) {
                if (candidate.uid == uid) {
                    m_chosen = candidate;
                    return;
                }
            }
        });
        list->addWidget(row);
    }
    scroll->setWidget(content);
    // Measured after all rows are in. A content height of 100 gives 104, while 400 is cut to 280
    // and scrolls.
    scroll->setFixedHeight(std::min(kMaxListHeight, list->sizeHint().height() + 4));
    m_existingLayout->addWidget(scroll);
}

} // namespace velmora
