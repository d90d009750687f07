/*
 * Shows a total as plain text or, during editing, as a rupee sign and a text field beside one
 * button. The row never changes mode by itself: typing, Enter and clicks go out through
 * onTextEdited, onApply and onEdit. The owner answers by calling setState, which redraws
 * everything from the values passed in.
 */
#include "app/features/transactions/widgets/editable_total_row.h"

#include "app/styles/app_style.h"
#include "app/styles/my_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

EditableTotalRow::EditableTotalRow(QColor color, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("editableTotalRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Total"), this);
    MyFont::bold(color, 16).applyTo(title);
    row->addWidget(title);
    row->addStretch(1);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("totalValue"));
    MyFont::bold(color, 16).applyTo(m_value);
    row->addWidget(m_value);
    m_prefix = new QLabel(QStringLiteral("\u20B9"), this);
    MyFont::bold(color, 16).applyTo(m_prefix);
    row->addWidget(m_prefix);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("totalField"));
    m_field->setAlignment(Qt::AlignRight);
    m_field->setMaximumWidth(120);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(m_field);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("editTotalButton"));
    m_button->setFixedSize(32, 32);
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button);

    // textEdited fires for user input but not for setText, so setState can fill the field without
    // calling back into the owner.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onTextEdited) {
            onTextEdited(text);
        }
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (onApply) {
            onApply();
        }
    });
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The mode is read at click time, so one connection serves both meanings of the button.
        const auto& action = m_editing ? onApply : onEdit;
        if (action) {
            action();
        }
    });
    // Until a state is set, the label and the field would both show.
    setState(0, false, QString());
}

void EditableTotalRow::setState(qint64 total, bool isEditing, const QString& fieldText) {
    // Must be read before m_editing is overwritten. Selecting the text on every refresh would make
    // the next key replace what was typed.
    const bool opened = isEditing && !m_editing;
    m_editing = isEditing;
    m_value->setText(QStringLiteral("\u20B9") + QString::number(total));
    m_value->setVisible(!isEditing);
    m_prefix->setVisible(isEditing);
    m_field->setVisible(isEditing);
    // setText moves the cursor to the end even for equal text, which would disturb typing in the
    // middle.
    if (m_field->text() != fieldText) {
        m_field->setText(fieldText);
    }
    m_button->setToolTip(isEditing ? QStringLiteral("Apply total") : QStringLiteral("Edit total"));
    m_button->setIcon(
        AppStyle::icon(isEditing ? AppIcon::check : AppIcon::edit, AppColors::navy, 18));
    if (opened) {
        m_field->setFocus();
        m_field->selectAll();
    }
}

} // namespace velmora
