#pragma once

#include "app/features/menu_setup/controllers/menu_setup_controller.h"
#include "app/features/menu_setup/utils/menu_item_form.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

// The sheet in which an admin creates a menu item or changes one: its category, its name and its
// prices in one of three forms. A change of category moves the item (a new document in the other
// category and the deletion of the old one in one batch). Every write lands together with the
// raise of the menu revision.
class AddMenuItemSheet : public QWidget {
    Q_OBJECT

public:
    struct Arguments {
        std::optional<QString> categoryId;
        std::optional<QString> categoryName;
        std::optional<QString> itemId;
        docstore::Map initialData;
    };

    static constexpr int kMaximumWidth = 540;
    static constexpr int kPreferredHeight = 700;

    explicit AddMenuItemSheet(Arguments arguments, QWidget* parent = nullptr);
    ~AddMenuItemSheet() override;

    QSize sizeHint() const override;

    // Shows the sheet as a modal route and waits: true after a successful save; false when it
    // was closed otherwise.
    [[nodiscard]] static QCoro::Task<bool> show(Arguments arguments);

    void selectPricingMode(PricingMode mode);
    void addVariantRow();
    void removeVariantRow(int row);
    void chooseCategory(const QString& categoryId);
    [[nodiscard]] QCoro::Task<void> saveMenuItem();

signals:
    void closeRequested(bool saved);

protected:
    // Escape closes the sheet without saving.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showCategories();
    void showModeFields();
    void rebuildVariantRows();
    void markVariantRowTyped(int row);
    void showErrors();
    void setSaving(bool saving);
    void updateTargetLine();

    Arguments m_arguments;
    bool m_editMode = false;
    MenuItemForm m_form;
    std::optional<QString> m_selectedCategoryId;
    std::optional<QString> m_selectedCategoryName;
    bool m_saving = false;
    bool m_attemptedSave = false;
    // Per variant row: whether it shows its errors (it existed at the last save attempt or has
    // been typed in since).
    QList<bool> m_variantRowChecked;
    MenuSetupController m_controller;
    ui::Subscription m_categoriesShown;

    QStackedWidget* m_categoryStack = nullptr;
    QComboBox* m_categoryChoice = nullptr;
    QLabel* m_categoryError = nullptr;
    QLabel* m_noCategories = nullptr;
    QLabel* m_targetLine = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_nameError = nullptr;
    QList<QPushButton*> m_modeButtons;
    QStackedWidget* m_modeStack = nullptr;
    QLineEdit* m_priceField = nullptr;
    QLabel* m_priceError = nullptr;
    QLineEdit* m_halfField = nullptr;
    QLabel* m_halfError = nullptr;
    QLineEdit* m_fullField = nullptr;
    QLabel* m_fullError = nullptr;
    QVBoxLayout* m_variantRows = nullptr;
    struct VariantWidgets {
        QLineEdit* title;
        QLabel* titleError;
        QLineEdit* price;
        QLabel* priceError;
    };
    QList<VariantWidgets> m_variantWidgets;
    QPushButton* m_addVariant = nullptr;
    QPushButton* m_saveButton = nullptr;
    QWidget* m_savingSpinner = nullptr;
};

} // namespace velmora
