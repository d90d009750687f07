/*
 * Lays out a form for three configuration values and keeps it in step with a controller. Typing
 * goes from the fields through updateStatus into the controller, which judges whether the values
 * make a configuration; loaded values come back through showLoaded, and running operations show
 * through refreshButtons. The page starts on a spinner and turns to the form when the controller
 * reports that it has loaded, so whoever creates the page must also start load, as open does.
 * Saving and restoring run detached and report through the controller's signals.
 */
#include "app/features/zomato/views/imagekit_settings_page.h"

#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/widgets/zomato_sheet_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("ImageKitSettingsPage");
const QColor kGreen(0x2E, 0x7D, 0x32);

// Appends a caption and its input to the given layout, so the order of the calls is the order on
// the page. The hint is placeholder text only: an untouched field still reads as empty.
QLineEdit* field(const QString& label, const QString& hint, const QString& name, QWidget* parent,
                 QVBoxLayout* layout) {
    auto* title = new QLabel(label, parent);
    MyFont::semiBold(AppColors::navy, 13).applyTo(title);
    layout->addWidget(title);
    auto* input = new QLineEdit(parent);
    input->setObjectName(name);
    input->setPlaceholderText(hint);
    input->setMinimumHeight(40);
    input->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; "
                                        "border-radius: 8px; padding: 0 10px; }")
                             .arg(AppColors::border.name()));
    layout->addWidget(input);
    return input;
}

// Takes the same arguments as the controller's notice signal, to which it is connected directly.
// Without success the bar keeps its default background.
void notify(const QString& text, bool success) {
    ui::MessageBarOptions options;
    options.message = text;
    if (success) {
        options.background = kGreen;
    }
    ui::MessageBar::show(options);
}

} // namespace

void ImageKitSettingsPage::open() {
    // The check comes before the push, so a user without the right never gets a page that would
    // load the configuration.
    if (!ImageKitSettingsController::mayChange()) {
        ui::MessageBar::showText(ImageKitSettingsController::kAdminsOnlyMessage);
        return;
    }
    // The page is made by a factory that also starts loading. The constructor has finished by
    // then, so the loaded signal finds its handler connected, and the detached load lets the page
    // appear with its spinner first.
    ui::Navigator::root().push({QStringLiteral("imagekit_settings"), [] {
                                    auto* page = new ImageKitSettingsPage;
                                    runDetached(page->load(), kTag);
                                    return page;
                                }});
}

ImageKitSettingsPage::ImageKitSettingsPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(new ImageKitSettingsController(this)) {
    setObjectName(QStringLiteral("imageKitSettingsPage"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#imageKitSettingsPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("imageKitAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(
        QStringLiteral("QFrame#imageKitAppBar { background: %1; }").arg(AppColors::navy.name()));
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(AppStyle::icon(AppIcon::arrowBack, Qt::white, 22));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [] { ui::Navigator::root().back(); });
    auto* title = new QLabel(QStringLiteral("ImageKit Settings"), bar);
    MyFont::bold(Qt::white, 18).applyTo(title);
    barRow->addWidget(back);
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto* body = new QWidget(this);
    // The order of insertion matters: the spinner becomes page 0, shown from the start, and the
    // scroll area page 1, which showLoaded selects by that number.
    m_stack = new QStackedLayout(body);
    auto* spinnerPage = new QWidget(body);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ui::Spinner(spinnerPage), 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") +
                          AppStyle::scrollBars());
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("imageKitContent"));
    content->setStyleSheet(QStringLiteral("QWidget#imageKitContent { background: %1; }")
                               .arg(AppColors::background.name()));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(10);
    // Limits the line length on wide windows; the centring widget further down takes up the space
    // left over.
    content->setMaximumWidth(720);

    auto* info = new QFrame(content);
    info->setObjectName(QStringLiteral("imageKitInfo"));
    info->setAttribute(Qt::WA_StyledBackground, true);
    info->setStyleSheet(QStringLiteral("QFrame#imageKitInfo { background: white; border: 1px "
                                       "solid %1; border-radius: 12px; }")
                            .arg(AppColors::divider.name()));
    auto* infoLayout = new QVBoxLayout(info);
    auto* from = new QLabel(QStringLiteral("From your ImageKit dashboard"), info);
    MyFont::bold(AppColors::navy, 14).applyTo(from);
    auto* account =
        new QLabel(QStringLiteral("ImagekitID: ") + ImageKitSettings::defaultAccountId(), info);
    account->setObjectName(QStringLiteral("imageKitAccount"));
    // Without an operator's default account there is no id to show.
    account->setVisible(!ImageKitSettings::defaultAccountId().trimmed().isEmpty());
    MyFont::regular(13, AppColors::bodyText).applyTo(account);
    auto* important = new QLabel(
        QStringLiteral("Important: use the Copy icon next to each field in ImageKit. The table "
                       "view hides part of the keys \u2014 typing manually often fails. Web "
                       "uploads use the same keys saved here."),
        info);
    important->setWordWrap(true);
    MyFont::semiBold(AppColors::accent, 12).applyTo(important);
    // The rule is appended to whatever style sheet the label already has, so setting it here does
    // not replace styling applied before.
    for (QLabel* label : {from, account, important}) {
        label->setStyleSheet(label->styleSheet() + QStringLiteral(" border: none;"));
        infoLayout->addWidget(label);
    }
    column->addWidget(info);

    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("imageKitStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // Only the endpoint is taken from the defaults, and only as a hint; showing it does not count
    // as typing it.
    const ImageKitConfig defaults = ImageKitSettings::defaultConfig();
    m_endpoint = field(QStringLiteral("URL endpoint"), defaults.urlEndpoint,
                       QStringLiteral("urlEndpointField"), content, column);
    m_publicKey = field(QStringLiteral("Public key"),
                        ImageKitConfig::kPublicKeyPrefix +
                            QStringLiteral("\u2026 (copy full key from ImageKit)"),
                        QStringLiteral("publicKeyField"), content, column);
    // The hint depends on where the private key is kept. With a server the field may be left empty
    // to keep the stored key, so an empty field there does not mean that no key exists.
    m_privateKey =
        field(QStringLiteral("Private key"),
              ImageKitConfig::kPrivateKeyPrefix +
                  (ImageKitSettings::usesServer()
                       ? QStringLiteral("\u2026 (kept on the server; leave empty to "
                                        "keep it)")
                       : QStringLiteral("\u2026 (click eye icon in ImageKit, then copy)")),
              QStringLiteral("privateKeyField"), content, column);
    m_eye = m_privateKey->addAction(AppStyle::icon(AppIcon::visibility, AppColors::muted, 20),
                                    QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("privateKeyEye"));
    // Sets the starting echo mode, icon and tooltip together. It uses both the field and the
    // action, so it has to come after both are created.
    setPrivateKeyShown(false);
    // The field's echo mode is the only record of whether the key is shown, so the toggle reads it
    // instead of a separate flag: Normal leads to hidden, anything else to shown.
    connect(m_eye, &QAction::triggered, this,
            [this] { setPrivateKeyShown(m_privateKey->echoMode() != QLineEdit::Normal); });

    m_save = new QPushButton(QStringLiteral("Save"), content);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setMinimumHeight(44);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    column->addSpacing(8);
    column->addWidget(m_save);
    m_defaults = new QPushButton(QStringLiteral("Use default keys"), content);
    m_defaults->setObjectName(QStringLiteral("useDefaultKeysButton"));
    m_defaults->setCursor(Qt::PointingHandCursor);
    m_defaults->setStyleSheet(AppStyle::textButton(AppColors::accent));
    // Hidden, not just disabled, when there is no default configuration to return to.
    m_defaults->setVisible(ImageKitSettings::hasDefaultConfig());
    column->addWidget(m_defaults);
    column->addStretch(1);

    // This widget fills the scroll area's width, and its layout centres the content once the width
    // limit is reached. At 1000 px the content takes 720 and leaves 140 on each side; below 720 it
    // uses the full width.
    auto* centre = new QWidget(scroll);
    centre->setObjectName(QStringLiteral("imageKitCentre"));
    centre->setStyleSheet(QStringLiteral("QWidget#imageKitCentre { background: %1; }")
                              .arg(AppColors::background.name()));
    auto* centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->addWidget(content);
    scroll->setWidget(centre);
    m_stack->addWidget(scroll);
    outer->addWidget(body, 1);

    // textChanged also fires for setText, so values filled in by the code pass through
    // updateStatus just like typed ones. showLoaded has to allow for that.
    for (QLineEdit* input : {m_endpoint, m_publicKey, m_privateKey}) {
        connect(input, &QLineEdit::textChanged, this, [this] { updateStatus(); });
    }
    connect(m_save, &QPushButton::clicked, this,
            [this] { runDetached(m_controller->save(), kTag); });
    connect(m_defaults, &QPushButton::clicked, this,
            [this] { runDetached(m_controller->restoreDefaults(), kTag); });
    // These connections carry the answers of the detached operations back to the page. With the
    // page as context object they end when it is destroyed.
    connect(m_controller, &ImageKitSettingsController::loaded, this, [this] { showLoaded(); });
    connect(m_controller, &ImageKitSettingsController::changed, this, [this] { refreshButtons(); });
    connect(m_controller, &ImageKitSettingsController::notice, this, &notify);
    // Gives the status label its first text and hands the controller the three empty fields,
    // before loading replaces them.
    updateStatus();
}

void ImageKitSettingsPage::setPrivateKeyShown(bool shown) {
    m_privateKey->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIcon(
        AppStyle::icon(shown ? AppIcon::visibilityOff : AppIcon::visibility, AppColors::muted, 20));
    m_eye->setToolTip(shown ? QStringLiteral("Hide private key")
                            : QStringLiteral("Show private key"));
}

// Passes the current texts to the controller and then shows its verdict. Saving uses no arguments
// from the page, so this call is what brings the typed values to the controller.
void ImageKitSettingsPage::updateStatus() {
    // The order is public key, private key, endpoint, which differs from the order on the page.
    // All three are strings, so a mix-up would still compile.
    m_controller->setTyped(
        ImageKitConfig{m_publicKey->text(), m_privateKey->text(), m_endpoint->text()});
    // Asked only after setTyped, so the answer is about the values just typed. It describes the
    // fields, not whether they have been saved.
    const bool configured = m_controller->configured();
    m_status->setText(configured
                          ? QStringLiteral("Status: configured")
                          : QStringLiteral("Status: not configured \u2014 paste all three values "
                                           "and tap Save"));
    m_status->setStyleSheet(
        QStringLiteral("QLabel { %1 }")
            .arg(MyFont::bold(configured ? kGreen : AppColors::accent, 13).styleSheet()));
    // Repeats the verdict as a property, so it can be read from the widget without comparing the
    // displayed text.
    m_status->setProperty("configured", configured);
}

// Each button shows its own operation as busy and gets its normal caption back afterwards, so the
// captions here must match those given in the constructor.
void ImageKitSettingsPage::refreshButtons() {
    const bool saving = m_controller->saving();
    const bool restoring = m_controller->restoring();
    zomato_sheet::setBusy(m_save, saving, QStringLiteral("Save"));
    zomato_sheet::setBusy(m_defaults, restoring, QStringLiteral("Use default keys"),
                          AppColors::accent);
    // Runs after setBusy so that this enabled state is the one that stays: the defaults cannot be
    // requested while either operation is running.
    m_defaults->setEnabled(!saving && !restoring);
}

void ImageKitSettingsPage::showLoaded() {
    // The copy is needed. The first setText that changes a field triggers updateStatus, which
    // overwrites the controller's typed values with the new public key and the old contents of the
    // other two fields. Reading the private key or the endpoint from the controller after that
    // would give those old contents.
    const ImageKitConfig loaded = m_controller->typed();
    m_publicKey->setText(loaded.publicKey);
    m_privateKey->setText(loaded.privateKey);
    m_endpoint->setText(loaded.urlEndpoint);
    // Leaves the spinner for the form; the fields are filled by now, so they never appear with
    // stale contents.
    m_stack->setCurrentIndex(1);
    // setText sends no signal when the text is unchanged, for example when all loaded values are
    // empty, so the status is brought up to date once more here.
    updateStatus();
}

} // namespace velmora
