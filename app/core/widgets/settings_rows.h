#pragma once

#include "app/styles/app_style.h"
#include "platform/common/lifetime_guard.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace velmora {

// The rows the settings hub and its sections are built of. None keeps state of its own: each
// shows what its page passes in and reports taps and toggles to the page.

// A page with a title bar (the title and, unless told otherwise, a back arrow) over a scrolling
// body.
class SettingsSectionScaffold : public QWidget {
    Q_OBJECT

public:
    enum class BackArrow { shown, hidden };

    explicit SettingsSectionScaffold(const QString& title, BackArrow back = BackArrow::shown,
                                     QWidget* parent = nullptr);

    // Widgets added here stack from the top of the scrolling body.
    void addToBody(QWidget* widget);
    QVBoxLayout* bodyLayout() const { return m_bodyLayout; }

private:
    QVBoxLayout* m_bodyLayout;
};

// One card with rounded corners stacking its rows, a thin divider between neighbours; nothing
// at all (hidden) when it has no rows.
class SettingsGroupedSection : public QWidget {
    Q_OBJECT

public:
    explicit SettingsGroupedSection(const QList<QWidget*>& rows, QWidget* parent = nullptr);
};

// A row that runs an action when tapped: icon in a tinted circle, title, subtitle, chevron.
// The hub's rows use the application's accent colour; a navigation row may pass its own.
class SettingsTapRow : public QAbstractButton {
    Q_OBJECT

public:
    SettingsTapRow(AppIcon icon, const QString& title, const QString& subtitle,
                   std::function<void()> onTap, std::optional<QColor> accent,
                   QWidget* parent = nullptr);

    QColor accentColor() const { return m_accent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent;
};

class SettingsHubRow : public SettingsTapRow {
    Q_OBJECT

public:
    SettingsHubRow(AppIcon icon, const QString& title, const QString& subtitle,
                   std::function<void()> onTap, QWidget* parent = nullptr);
};

class SettingsNavRow : public SettingsTapRow {
    Q_OBJECT

public:
    SettingsNavRow(AppIcon icon, const QString& title, const QString& subtitle,
                   std::function<void()> onTap, std::optional<QColor> accent = std::nullopt,
                   QWidget* parent = nullptr);
};

// The switch of a SettingsSwitchRow: it shows the value it is given and, when clicked, reports
// the opposite value without moving.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsSwitch(bool value, QWidget* parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    QSize sizeHint() const override;

signals:
    void toggleRequested(bool newValue);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_value;
};

// Icon in a tinted circle, title, subtitle and a switch showing the value; toggling calls the
// change action with the new value and leaves the switch where it is until setValue().
class SettingsSwitchRow : public QWidget {
    Q_OBJECT

public:
    SettingsSwitchRow(AppIcon icon, const QString& title, const QString& subtitle, bool value,
                      std::function<void(bool)> onChange, QWidget* parent = nullptr);

    SettingsSwitch* toggle() const { return m_switch; }
    void setValue(bool value);

private:
    SettingsSwitch* m_switch;
};

// A page's save button: while its save runs it is disabled and shows a small spinner in place
// of its label.
class SettingsSaveButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsSaveButton(const QString& label, QWidget* parent = nullptr);

    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_spinner;
    bool m_saving = false;
};

// A message bar of a settings page: green for a saved change, red for a refusal or a failure,
// plain for a notice. With a title, the title is the first (bold) line.
enum class SettingsMessageTone { plain, success, failure };
void showSettingsMessage(const QString& message, SettingsMessageTone tone,
                         const QString& title = {}, int durationMs = 4000);

// Waits for a page's save without blocking: a true answer shows the saved text in green; a false
// answer or a failure (logged under the tag) shows the failed text in red; nothing once the page
// is gone.
void runSettingsSave(QCoro::Task<bool> save, LifetimeGuard::Watch page, QString savedText,
                     QString failedText, QString tag);

// A block's heading: a bold title over a line of explanation.
QWidget* settingsHeading(const QString& title, const QString& line, QWidget* parent);
// The style sheet of the pages' one-line text fields.
QString settingsFieldStyle();
// The thin line between neighbouring rows, indented past the rows' icon circle.
QWidget* settingsDivider(QWidget* parent);

// The icon circle and the two text lines shared by the rows.
QWidget* settingsRowLead(AppIcon icon, const QColor& accent, QWidget* parent);
QWidget* settingsRowTexts(const QString& title, const QString& subtitle, QWidget* parent);

} // namespace velmora
