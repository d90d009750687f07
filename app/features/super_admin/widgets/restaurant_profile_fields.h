#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class SuperAdminController;

// The console's submit button: full width, filled; disabled with a spinner in place of its label
// while any console action runs.
QPushButton* superAdminSubmitButton(SuperAdminController& controller, const QString& label,
                                    QWidget* parent);
// A new label for that button (shown once no action runs).
void setSuperAdminSubmitLabel(QPushButton* button, const QString& label);
inline constexpr auto kSubmitLabelProperty = "submitLabel";

// A labelled text field with the message of its check under it.
struct ConsoleField {
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;
    // Shows the message under the field (none hides it); true when there is none.
    bool show(const std::optional<QString>& message) const;
};
ConsoleField addConsoleField(QVBoxLayout* layout, const QString& label, const QString& objectName,
                             QWidget* parent);

// The restaurant's three mobile numbers; digits only.
class RestaurantMobileFields : public QWidget {
    Q_OBJECT

public:
    explicit RestaurantMobileFields(QWidget* parent = nullptr);

    void setValues(const QString& mobile1, const QString& mobile2, const QString& mobile3);
    QString mobile1() const;
    QString mobile2() const;
    QString mobile3() const;
    // Checks each field and shows its message under it; true when all pass.
    bool validate();

    // Nothing when accepted: mobile 1 is required, mobiles 2 and 3 only checked when given.
    static std::optional<QString> validateMobile(const QString& value, bool required);

private:
    ConsoleField m_fields[3];
};

// A tile that picks an image for the restaurant's logo or payment QR code: a 96 px preview of
// the picked image or of the stored address, a pick (or change) button and "Remove".
class RestaurantLogoPicker : public QWidget {
    Q_OBJECT

public:
    RestaurantLogoPicker(const QString& title, const QString& pickLabel, const QString& changeLabel,
                         const QString& objectName, QWidget* parent = nullptr);

    // What the tile shows: the picked bytes, else the image at the address.
    void setImage(const std::optional<QByteArray>& bytes, const std::optional<QString>& url);

    // Where picked images come from (a file dialog unless replaced, e.g. by a test).
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

Q_SIGNALS:
    void picked(const QByteArray& png);
    void removed();

private:
    void pickImage();
    void showPreview(const QPixmap& pixmap);
    void showBroken();

    QString m_pickLabel;
    QString m_changeLabel;
    QLabel* m_preview = nullptr;
    QPushButton* m_pick = nullptr;
    QPushButton* m_remove = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QString m_shownUrl;
};

} // namespace velmora
