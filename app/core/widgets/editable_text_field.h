#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;

namespace velmora::ui {
class TimerHandle;
}

namespace velmora {

// The text holder an EditableTextField edits: owned by the caller, who reads the edited text
// from it.
class TextHolder : public QObject {
    Q_OBJECT

public:
    explicit TextHolder(QString text = {}, QObject* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};

// An in-place editable title: the holder's text as a white "Mulish Bold" 16 label with a pencil
// button; in edit mode a 165 px one-line field with a check button. Either button (or Enter in
// the field) toggles the mode and calls onToggle(editing); 50 ms after editing begins the whole
// text is selected, so typing replaces it.
class EditableTextField : public QWidget {
    Q_OBJECT

public:
    using ToggleCallback = std::function<void(bool editing)>;

    explicit EditableTextField(TextHolder* controller, ToggleCallback onToggle = {},
                               QWidget* parent = nullptr);

    bool isEditing() const { return m_editing; }
    void toggle();

    QLabel* label() const { return m_label; }
    QLineEdit* field() const { return m_field; }
    QToolButton* editButton() const { return m_editButton; }
    QToolButton* doneButton() const { return m_doneButton; }

private:
    void render();

    QPointer<TextHolder> m_controller;
    ToggleCallback m_onToggle;
    bool m_editing = false;
    QLabel* m_label;
    QLineEdit* m_field;
    QToolButton* m_editButton;
    QToolButton* m_doneButton;
    std::shared_ptr<ui::TimerHandle> m_pendingSelect;
};

} // namespace velmora
