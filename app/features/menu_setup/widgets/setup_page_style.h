#pragma once

#include "app/features/menu_setup/widgets/setup_icons.h"
#include "app/styles/app_colors.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace velmora {

// The look of the back-office setup screens (menu categories, menu items, the item editor and
// the bill-editing screens). Every operation builds new widgets; none keeps state.
class SetupPageStyle {
public:
    // The list area of a setup screen: a spinner while loading (page 0), the empty state
    // (page 1) and the scrolling list of cards (page 2), whose layout ends in a stretch.
    struct ListArea {
        QStackedWidget* stack = nullptr;
        QWidget* emptyState = nullptr;
        QScrollArea* scroll = nullptr;
        QWidget* listBox = nullptr;
        QVBoxLayout* listLayout = nullptr;
    };

    static inline const QColor accent = AppColors::accent;
    static inline const QColor ink = AppColors::ink;
    static inline const QColor background = AppColors::background;
    static inline const QColor panelEnd = AppColors::panelEnd;
    static inline const QColor green{0x4C, 0xAF, 0x50};
    static inline const QColor grey200{0xEE, 0xEE, 0xEE};
    static inline const QColor grey300 = AppColors::divider;
    static inline const QColor grey400{0xBD, 0xBD, 0xBD};
    static inline const QColor grey500 = AppColors::hint;
    static inline const QColor grey600 = AppColors::muted;
    static inline const QColor red = AppColors::error;
    static inline const QColor red300{0xE5, 0x73, 0x73};

    // A text field's decoration: grey hint, leading grey icon, white fill, rounded grey outline,
    // accent outline while focused, red outline while it shows an error (setFieldError).
    static void inputDecoration(QLineEdit* field, const QString& hint,
                                std::optional<SetupIcon> icon);
    static void inputDecoration(QComboBox* field, const QString& hint,
                                std::optional<SetupIcon> icon);
    // Marks a decorated field as showing an error (or not) and sets the error line under it.
    static void setFieldError(QWidget* field, QLabel* errorLine, const QString& error);
    // The red line under a field that shows its error; hidden while empty.
    static QLabel* errorLine();

    static QLabel* label(const QString& text);
    // A full-width accent button; without a press action it is disabled at 50 %.
    static QPushButton* primaryButton(SetupIcon icon, const QString& text,
                                      std::function<void()> onPressed);
    static QFrame* listCard(QWidget* child);
    static QLabel* leadingIcon(SetupIcon icon, const QColor& color = accent);
    // The title line reads "No categories found" unless another is given.
    static QWidget* emptyState(SetupIcon icon, const QString& message,
                               const QString& title = QStringLiteral("No categories found"));
    static QWidget* sectionDivider(const QString& caption);
    static QWidget* panelIllustration(SetupIcon first, SetupIcon second);
    // The delete confirmation: true only when "Delete" was pressed ("Cancel", a tap outside the
    // dialog or the back key give false).
    [[nodiscard]] static QCoro::Task<bool> confirmDelete(QString message, QString title);
    // An indicator dot of the side panel.
    static QWidget* dot(bool active);
    // The list ends in room for bottomMargin pixels below its last card.
    static ListArea listArea(SetupIcon emptyIcon, const QString& emptyMessage, int bottomMargin,
                             const QString& emptyTitle = QStringLiteral("No categories found"));
    // A small accent spinner.
    static QWidget* spinner(int diameter = 28);

    static QString fieldStyleSheet();
};

} // namespace velmora
