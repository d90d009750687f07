/*
 * Supplies the building blocks of the console's restaurant forms: a submit button that follows the
 * controller's loading state, a text field with its own error line, a group of three mobile
 * numbers and a logo picker. Validation runs through ConsoleField::show, which displays a message
 * and reports whether the field passed. The picker does not hold the image: picking and removing
 * only emit signals, and the display changes when its owner answers with setImage. A logo given by
 * address is downloaded asynchronously, and m_shownUrl decides whether the result is still wanted.
 */
#include "app/features/super_admin/widgets/restaurant_profile_fields.h"

#include "app/core/utils/phone_number_rule.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/message_bar.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Height of the preview in pixels, also used as the width of the broken-image box and, times four,
// as the widest preview.
constexpr int kPreviewHeight = 96;

// One chooser shared by all pickers in the process, created on first use. While it is empty,
// pickImage opens the normal file dialog.
RestaurantLogoPicker::FileChooser& fileChooser() {
    static RestaurantLogoPicker::FileChooser chooser;
    return chooser;
}

} // namespace

// The binding is tied to the button. While loading, the button is disabled, which also blocks a
// second submit, and its text gives way to the spinner.
QPushButton* superAdminSubmitButton(SuperAdminController& controller, const QString& label,
                                    QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QStringLiteral("superAdminSubmitButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(46);
    button->setStyleSheet(
        AppStyle::filledButton(AppColors::accent) +
        QStringLiteral("QPushButton { %1 }").arg(MyFont::bold(Qt::white, 15).styleSheet()));
    auto* spinner = new ui::Spinner(button, Qt::white, 22);
    spinner->setObjectName(QStringLiteral("submitSpinner"));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    // Has to be set before the binding, which calls its function at once and reads the label from
    // here. The text itself cannot hold the label, as it is emptied during loading.
    button->setProperty(kSubmitLabelProperty, label);
    controller.isLoading.bind(
        button,
        [button, spinner](bool loading) {
            button->setEnabled(!loading);
            button->setText(loading ? QString()
                                    : button->property(kSubmitLabelProperty).toString());
            spinner->setVisible(loading);
        },
        ui::Observable<bool>::Initial::callNow);
    return button;
}

// During loading only the stored label changes, since text would otherwise appear together with
// the spinner; the binding shows it when loading ends.
void setSuperAdminSubmitLabel(QPushButton* button, const QString& label) {
    button->setProperty(kSubmitLabelProperty, label);
    if (button->isEnabled()) {
        button->setText(label);
    }
}

// Returns true when there is no message, so callers can combine results. The optional decides, not
// the text: an empty string still counts as a failure.
bool ConsoleField::show(const std::optional<QString>& message) const {
    error->setText(message.value_or(QString()));
    error->setVisible(message.has_value());
    return !message;
}

// Adds label, input and hidden error line to the layout in that order. The widgets belong to the
// parent; the returned struct only points to them.
ConsoleField addConsoleField(QVBoxLayout* layout, const QString& label, const QString& objectName,
                             QWidget* parent) {
    layout->addWidget(AppStyle::label(label, MyFont::semiBold(AppColors::navy, 13), parent));
    ConsoleField field;
    field.edit = new QLineEdit(parent);
    field.edit->setObjectName(objectName);
    field.edit->setStyleSheet(pageFieldStyle());
    field.edit->setMinimumHeight(40);
    layout->addWidget(field.edit);
    field.error = AppStyle::label(QString(), MyFont::regular(12, AppColors::error), parent);
    // Derived from the input's name, so "mobile1Field" gets "mobile1FieldError".
    field.error->setObjectName(objectName + QStringLiteral("Error"));
    field.error->setWordWrap(true);
    field.error->hide();
    layout->addWidget(field.error);
    layout->addSpacing(6);
    return field;
}

RestaurantMobileFields::RestaurantMobileFields(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const QString labels[] = {QStringLiteral("Mobile Number 1 *"),
                              QStringLiteral("Mobile Number 2 (optional)"),
                              QStringLiteral("Mobile Number 3 (optional)")};
    for (int i = 0; i < 3; ++i) {
        m_fields[i] =
            addConsoleField(layout, labels[i], QStringLiteral("mobile%1Field").arg(i + 1), this);
        // Keeps letters and signs out while typing and lets the field be empty. Whether the digits
        // form a valid number is checked later by validateMobile. The input owns the validator.
        m_fields[i].edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*")), m_fields[i].edit));
        m_fields[i].edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    }
}

// Fills in the numbers without checking them; error lines change only in validate().
void RestaurantMobileFields::setValues(const QString& mobile1, const QString& mobile2,
                                       const QString& mobile3) {
    m_fields[0].edit->setText(mobile1);
    m_fields[1].edit->setText(mobile2);
    m_fields[2].edit->setText(mobile3);
}

// Gives the text as it stands in the field; validateMobile trims only its own copy.
QString RestaurantMobileFields::mobile1() const {
    return m_fields[0].edit->text();
}
QString RestaurantMobileFields::mobile2() const {
    return m_fields[1].edit->text();
}
QString RestaurantMobileFields::mobile3() const {
    return m_fields[2].edit->text();
}

// Blank input, including spaces alone, fails only for a required number. Anything else must pass
// the phone rule, so an optional number that is filled in has to be valid too.
std::optional<QString> RestaurantMobileFields::validateMobile(const QString& value, bool required) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        return required ? std::optional<QString>(QStringLiteral("Mobile number is required."))
                        : std::nullopt;
    }
    return PhoneNumberRule::validatePhone(trimmed);
}

bool RestaurantMobileFields::validate() {
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        // show() stands left of && so that it runs for each field. The other way round, an empty
        // first number would leave an invalid second one without its message. Only index 0 is
        // required.
        ok = m_fields[i].show(validateMobile(m_fields[i].edit->text(), i == 0)) && ok;
    }
    return ok;
}

// Applies to existing pickers as well as new ones, because the chooser is looked up at each pick.
// An empty function restores the dialog.
void RestaurantLogoPicker::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

RestaurantLogoPicker::RestaurantLogoPicker(const QString& title, const QString& pickLabel,
                                           const QString& changeLabel, const QString& objectName,
                                           QWidget* parent)
    : QWidget(parent)
    , m_pickLabel(pickLabel)
    , m_changeLabel(changeLabel)
    , m_network(new QNetworkAccessManager(this)) {
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(AppStyle::label(title, MyFont::semiBold(AppColors::navy, 14), this));
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("imagePreview"));
    m_preview->setFixedHeight(kPreviewHeight);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_preview->hide();
    layout->addWidget(m_preview);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_pick = new QPushButton(AppStyle::icon(AppIcon::image, AppColors::navy), pickLabel, this);
    m_pick->setObjectName(QStringLiteral("pickImageButton"));
    m_pick->setCursor(Qt::PointingHandCursor);
    m_pick->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: "
                       "8px; padding: 7px 14px; %2 }")
            .arg(AppColors::border.name(), MyFont::semiBold(AppColors::navy, 13).styleSheet()));
    connect(m_pick, &QPushButton::clicked, this, [this] { pickImage(); });
    row->addWidget(m_pick);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("removeImageButton"));
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(AppStyle::textButton(AppColors::error));
    // Does not clear the preview itself; the owner updates its own data and then calls setImage.
    connect(m_remove, &QPushButton::clicked, this, [this] { Q_EMIT removed(); });
    m_remove->hide();
    row->addWidget(m_remove);
    row->addStretch();
    layout->addLayout(row);
}

// Bytes take precedence over the address, and an empty byte array counts as no bytes. With
// neither, the preview and the Remove button are hidden and the first label returns.
void RestaurantLogoPicker::setImage(const std::optional<QByteArray>& bytes,
                                    const std::optional<QString>& url) {
    const QString address = url.value_or(QString()).trimmed();
    const bool hasImage = (bytes && !bytes->isEmpty()) || !address.isEmpty();
    m_pick->setText(hasImage ? m_changeLabel : m_pickLabel);
    m_remove->setVisible(hasImage);
    m_preview->setVisible(hasImage);
    // Cleared before any early return, so a download still running for an earlier logo no longer
    // matches and cannot overwrite the new state.
    m_shownUrl.clear();
    if (bytes && !bytes->isEmpty()) {
        QPixmap pixmap;
        // The result needs no check here: a failed load leaves the pixmap null, which showPreview
        // turns into the broken-image box.
        pixmap.loadFromData(*bytes);
        showPreview(pixmap);
        return;
    }
    if (address.isEmpty()) {
        return;
    }
    m_shownUrl = address;
    // Takes the previous picture away while the new one loads.
    m_preview->clear();
    QNetworkReply* reply = m_network->get(QNetworkRequest(QUrl(address)));
    // With this picker as context, the handler is dropped if the picker is destroyed before the
    // reply arrives.
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        // Scheduled first, so each of the exits below releases the reply.
        reply->deleteLater();
        // If address A is followed by B before A has loaded, A's reply finds B in m_shownUrl and
        // stops, whichever of the two finishes first.
        if (m_shownUrl != address) {
            return; // replaced meanwhile
        }
        QPixmap pixmap;
        // The error is tested first, so the body of a failed request is not decoded as an image.
        if (reply->error() != QNetworkReply::NoError || !pixmap.loadFromData(reply->readAll())) {
            showBroken();
            return;
        }
        showPreview(pixmap);
    });
}

void RestaurantLogoPicker::showPreview(const QPixmap& pixmap) {
    if (pixmap.isNull()) {
        showBroken();
        return;
    }
    // Undoes what showBroken may have set: the grey background, the fixed width and the centring.
    // Otherwise a good logo after a broken one would be squeezed into the small box.
    m_preview->setStyleSheet(QString());
    m_preview->setMinimumWidth(0);
    m_preview->setMaximumWidth(QWIDGETSIZE_MAX);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fits the image into 384 by 96 without distortion: 2400 by 300 becomes 384 by 48, and 200 by
    // 200 becomes 96 by 96. Smaller images are enlarged in the same way.
    m_preview->setPixmap(pixmap.scaled(kPreviewHeight * 4, kPreviewHeight, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation));
}

// Shows an icon in a square grey box. setFixedWidth sets both the minimum and the maximum width,
// so showPreview has to reset both.
void RestaurantLogoPicker::showBroken() {
    m_preview->setPixmap(AppStyle::iconPixmap(AppIcon::brokenImage, AppColors::hint, 36));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFixedWidth(kPreviewHeight);
    m_preview->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(AppColors::divider.name()));
}

void RestaurantLogoPicker::pickImage() {
    const QString path =
        fileChooser() ? fileChooser()(this)
                      : QFileDialog::getOpenFileName(
                            this, QStringLiteral("Choose an image"), QString(),
                            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    // An empty path means that the user cancelled, so the current image stays and no message
    // appears.
    if (path.isEmpty()) {
        return;
    }
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Thrown so that a file that cannot be opened ends in the same message as one that
            // cannot be converted.
            throw AppError(file.errorString());
        }
        const QByteArray bytes = file.readAll();
        // An empty file is passed over silently, just like a cancelled choice.
        if (bytes.isEmpty()) {
            return;
        }
        // The conversion finishes before the signal goes out, so receivers get only PNG bytes. If
        // it throws, nothing is emitted and the image shown so far remains.
        Q_EMIT picked(restaurantImagePng(bytes));
    } catch (const std::exception& error) {
        ui::MessageBar::showText(QStringLiteral("Could not pick image: ") + errorMessage(error));
    }
}

} // namespace velmora
