#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::ui {
class Switch;
}
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The answer of the take-away order details dialog.
struct TakeAwayOrderDetails {
    QString name; // trimmed; never empty, never a name in use
    bool isFutureOrder = false;
    std::optional<QDateTime> scheduledAt; // present exactly when isFutureOrder; later than "now"
};

// Asks for a take-away order's name and an optional pickup time ("Future Order") before the
// cart sends or bills an order that still carries an automatic name.
class TakeAwayNameDialog : public QWidget {
    Q_OBJECT

public:
    // Opens the time picker at an initial time; nothing when it was closed without a time.
    using TimePicker = std::function<QCoro::Task<std::optional<QTime>>(QTime initial)>;

    // Opens the dialog modal over the root navigator (a tap outside does nothing). namesInUse is
    // copied; currentName (when not empty) does not count as in use. Nothing when cancelled.
    [[nodiscard]] static QCoro::Task<std::optional<TakeAwayOrderDetails>>
    show(QString currentName, QSet<QString> namesInUse, QString initialName);

    // The time picker dialogs use (replaceable in tests; nullptr restores the default).
    static void setTimePickerForTesting(TimePicker picker);

    TakeAwayNameDialog(QString initialName, QSet<QString> namesInUse,
                       std::function<void(QVariant)> close, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_nameField; }
    QLabel* nameError() const { return m_nameError; }
    ui::Switch* futureSwitch() const { return m_futureSwitch; }
    QLineEdit* timeField() const { return m_timeField; }
    QLabel* timeError() const { return m_timeError; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }
    QDateTime scheduledAt() const { return m_scheduledAt; }

    [[nodiscard]] QCoro::Task<void> pickTime();
    void submit();

    // "hh:mm a" with the en_US symbols (time of day only).
    static QString formatScheduledTime(const QDateTime& time);
    static QVariant encode(const TakeAwayOrderDetails& details);
    static std::optional<TakeAwayOrderDetails> decode(const QVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onSwitchToggled(bool on);
    void selectAllText();
    void render();

    QSet<QString> m_namesInUse;
    std::function<void(QVariant)> m_close;
    QDateTime m_scheduledAt;
    bool m_firstShown = false;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_nameError = nullptr;
    ui::Switch* m_futureSwitch = nullptr;
    QWidget* m_timeBox = nullptr;
    QLineEdit* m_timeField = nullptr;
    QLabel* m_timeError = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace velmora
