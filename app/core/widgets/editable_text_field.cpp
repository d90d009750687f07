/*
 * Keeps a label, a line edit and an outside text holder in step while the user switches between
 * reading and editing. Typing goes into the holder, whose change signal updates the label and, if
 * it differs, the field. The buttons and Enter all call toggle, which flips the mode, lets render
 * swap the widgets, reports to the callback and then schedules the selection of the text.
 */
#include "app/core/widgets/editable_text_field.h"

#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/ui/timer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

namespace velmora {

namespace {

constexpr int kFieldWidth = 165;
constexpr int kSelectAllDelayMs = 50;

QToolButton* makeIconButton(AppIcon symbol, const QString& tip, const QString& objectName,
                            QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(AppStyle::icon(symbol, Qt::white, 18));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; padding: 2px; }"));
    return button;
}

} // namespace

TextHolder::TextHolder(QString text, QObject* parent)
    : QObject(parent)
    , m_text(std::move(text)) {}

void TextHolder::setText(const QString& text) {
    // Setting an equal text emits nothing, so listeners that write back the same text cannot start
    // a loop.
    if (text == m_text) {
        return;
    }
    m_text = text;
    emit textChanged(m_text);
}

EditableTextField::EditableTextField(TextHolder* controller, ToggleCallback onToggle,
                                     QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onToggle(std::move(onToggle))
    , m_label(new QLabel(this))
    , m_field(new QLineEdit(this))
    , m_editButton(
          makeIconButton(AppIcon::edit, QStringLiteral("Edit"), QStringLiteral("editButton"), this))
    , m_doneButton(makeIconButton(AppIcon::check, QStringLiteral("Done"),
                                  QStringLiteral("doneButton"), this)) {
    const ui::TextStyle style = MyFont::bold(Qt::white, 16);
    m_label->setObjectName(QStringLiteral("editableTitle"));
    m_label->setStyleSheet(
        QStringLiteral("QLabel { %1 background: transparent; }").arg(style.styleSheet()));
    m_field->setObjectName(QStringLiteral("editableField"));
    m_field->setFixedWidth(kFieldWidth);
    m_field->setPlaceholderText(QString());
    m_field->setStyleSheet(QStringLiteral("QLineEdit { %1 background: transparent; border: none;"
                                          " border-bottom: 1px solid white; }")
                               .arg(style.styleSheet()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_label);
    row->addWidget(m_field);
    row->addWidget(m_editButton);
    row->addWidget(m_doneButton);
    row->addStretch(1);

    connect(m_editButton, &QToolButton::clicked, this, [this] { toggle(); });
    connect(m_doneButton, &QToolButton::clicked, this, [this] { toggle(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { toggle(); });
    // textEdited fires only for the user's input and not for setText, so a text coming from the
    // holder is not sent back to it.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_controller) {
            m_controller->setText(text);
        }
    });
    // Without a holder the typed text is stored nowhere: render reads an empty string and clears
    // the field when editing next begins.
    if (controller) {
        connect(controller, &TextHolder::textChanged, this, [this](const QString& text) {
            m_label->setText(text);
            // While the user types, the field already holds this text; setting it again would move
            // the cursor to the end.
            if (m_field->text() != text) {
                m_field->setText(text);
            }
        });
    }
    render();
}

void EditableTextField::toggle() {
    m_editing = !m_editing;
    render();
    // The mode and the widgets are already switched here, so the callback sees the new state.
    // m_editing is read again afterwards, so a callback that toggles back prevents the selection.
    if (m_onToggle) {
        m_onToggle(m_editing);
    }
    if (m_editing) {
        // Selecting a moment later lets the field take the focus first; typing then replaces the
        // whole text.
        auto timer = std::make_shared<ui::TimerHandle>();
        QPointer<EditableTextField> self = this;
        *timer = ui::Timer::singleShot(kSelectAllDelayMs, [self, timer] {
            // Within the delay the widget may have been destroyed or editing may have ended, so
            // both are checked.
            if (self && self->m_editing) {
                self->m_field->setSelection(0, static_cast<int>(self->m_field->text().size()));
            }
        });
        // The callback shares the handle, so replacing this member at a later toggle does not by
        // itself destroy a handle that is still in use.
        m_pendingSelect = timer;
    }
}

// Brings the widgets in line with the mode and the holder; it can be called repeatedly. A holder
// that has been destroyed reads as empty text, since the guarded pointer is then null.
void EditableTextField::render() {
    const QString text = m_controller ? m_controller->text() : QString();
    m_label->setText(text);
    m_label->setVisible(!m_editing);
    m_editButton->setVisible(!m_editing);
    m_field->setVisible(m_editing);
    m_doneButton->setVisible(m_editing);
    if (m_editing) {
        if (m_field->text() != text) {
            m_field->setText(text);
        }
        // The field is made visible above before it is asked to take the focus, which a hidden
        // widget cannot hold.
        m_field->setFocus();
    }
}

} // namespace velmora
