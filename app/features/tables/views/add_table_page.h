#pragma once

#include "app/features/tables/controllers/add_table_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class SetupPageLayout;

// "Manage Tables": draws what its AddTableController holds (the restaurant's tables, live, with a
// delete button each for admins) and forwards the name field and the buttons to it.
class AddTablePage : public QWidget {
    Q_OBJECT

public:
    explicit AddTablePage(QWidget* parent = nullptr);
    ~AddTablePage() override;

    static void open(); // pushes the screen onto the root navigator

    AddTableController& controller() { return *m_controller; }

    // Adds the table named in the field, which is cleared once it is stored.
    [[nodiscard]] QCoro::Task<void> addTable();
    [[nodiscard]] QCoro::Task<void> deleteTable(QString docId, QString name);
    // The names listed, in order.
    QStringList listedNames() const { return m_listed; }

private:
    void showTables();
    void showState();

    SetupPageLayout* m_layout = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_nameError = nullptr;
    QPushButton* m_addButton = nullptr;
    QWidget* m_spinner = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QStringList m_listed;
    AddTableController* m_controller = nullptr;
};

} // namespace velmora
