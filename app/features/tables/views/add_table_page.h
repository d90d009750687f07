#pragma once

#include "app/core/firestore/resilient_firestore_listener.h"
#include "platform/docstore/docstore.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class SetupPageLayout;

// "Manage Tables": adds a table (a `tables` document with its name and the device's time) and
// lists every document of the restaurant's `tables` live; admins may delete any of them (with an
// activity-log entry).
class AddTablePage : public QWidget {
    Q_OBJECT

public:
    explicit AddTablePage(QWidget* parent = nullptr);
    ~AddTablePage() override;

    static void open(); // pushes the screen onto the root navigator

    [[nodiscard]] QCoro::Task<void> addTable();
    [[nodiscard]] QCoro::Task<void> deleteTable(QString docId, QString name);
    // The names listed, in order.
    QStringList listedNames() const { return m_listed; }

private:
    void showTables(const docstore::QuerySnapshot& snapshot);
    void setSaving(bool saving);
    bool isAdmin() const;

    SetupPageLayout* m_layout = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_nameError = nullptr;
    QPushButton* m_addButton = nullptr;
    QWidget* m_spinner = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    bool m_saving = false;
    QStringList m_listed;
    LiveQueryWatch m_live;
};

} // namespace velmora
