#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The "Total" row of a bill whose total may be typed by hand. Not editing: "₹" and the total
// (object name "totalValue") and an edit button ("editTotalButton", tooltip "Edit total").
// Editing: a numeric field after "₹" ("totalField"), focused, whose Enter applies, and the same
// button as the apply button (tooltip "Apply total"). What the buttons do is the owner's.
class EditableTotalRow : public QWidget {
    Q_OBJECT

public:
    explicit EditableTotalRow(QColor color, QWidget* parent = nullptr);

    // The total shown, whether the field is open, and the field's text.
    void setState(qint64 total, bool isEditing, const QString& fieldText);

    QLineEdit* field() const { return m_field; }

    std::function<void()> onEdit;
    std::function<void()> onApply;
    std::function<void(const QString&)> onTextEdited;

private:
    QLabel* m_value = nullptr;
    QLabel* m_prefix = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_button = nullptr;
    bool m_editing = false;
};

} // namespace velmora
