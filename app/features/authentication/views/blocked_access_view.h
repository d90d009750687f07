#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace velmora {

// The screen for an account that may not use the app here: a lock, "Access Restricted", the
// restaurant's name when known, the reason and a "Sign Out" button.
class BlockedAccessView : public QWidget {
    Q_OBJECT

public:
    BlockedAccessView(QString message, std::optional<QString> restaurantName,
                      QWidget* parent = nullptr);

    const QString& message() const { return m_message; }
    const std::optional<QString>& restaurantName() const { return m_restaurantName; }
    QPushButton* signOutButton() const { return m_signOut; }

private:
    QString m_message;
    std::optional<QString> m_restaurantName;
    QPushButton* m_signOut;
};

} // namespace velmora
