#pragma once

#include "app/features/menu_setup/controllers/menu_setup_controller.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QStackedWidget;

namespace velmora {

class SetupPageLayout;

// The back-office screen on which an admin adds and deletes the menu categories of the
// restaurant in scope; it leads to the menu items screen and to the preset import.
class AddCategoryPage : public QWidget {
    Q_OBJECT

public:
    explicit AddCategoryPage(QWidget* parent = nullptr);
    ~AddCategoryPage() override;

    static void open(); // pushes the screen onto the root navigator

    [[nodiscard]] QCoro::Task<void> addCategory();
    [[nodiscard]] QCoro::Task<void> deleteCategory(QString categoryId, QString name);

private:
    void setSaving(bool saving);
    void showCategories();
    void openItems();
    [[nodiscard]] QCoro::Task<void> openImport();

    SetupPageLayout* m_layout = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_nameError = nullptr;
    QPushButton* m_addButton = nullptr;
    QWidget* m_savingSpinner = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QWidget* m_listBox = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_emptyState = nullptr;
    bool m_saving = false;
    MenuSetupController m_controller;
    ui::Subscription m_categoriesShown;
};

} // namespace velmora
