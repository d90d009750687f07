#pragma once

#include "app/core/firestore/resilient_firestore_listener.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/docstore.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace velmora {

// One document of the restaurant's `tables` as "Manage Tables" lists it.
struct ManagedTable {
    QString id;
    QString name;
    bool takeAway = false; // its name holds "Take Away"
};

// "Manage Tables" apart from its widgets: adds a table (a `tables` document with its name and
// the device's time) and holds every document of the restaurant's `tables`, live, oldest first;
// admins may delete any of them (with an activity-log entry). The confirmation is injected, so
// that tests answer it. GUI thread only.
class AddTableController : public QObject {
    Q_OBJECT

public:
    // "Delete Table": true on confirm.
    using ConfirmDelete = std::function<QCoro::Task<bool>(QString message, QString title)>;

    explicit AddTableController(ConfirmDelete confirmDelete, QObject* parent = nullptr);
    ~AddTableController() override;

    // False until the first list arrived.
    bool loaded() const { return m_loaded; }
    const QList<ManagedTable>& tables() const { return m_tables; }
    bool saving() const { return m_saving; }
    // "Enter a table name" after an empty name was added, else empty.
    const QString& nameError() const { return m_nameError; }
    static bool isAdmin();

    // Stores a table of the trimmed name ("Table \"<name>\" added"); true when stored, so that
    // the page clears its field. A failed store ends saving and fails the task.
    [[nodiscard]] QCoro::Task<bool> addTable(QString name);
    // Admins only, after the confirmation ("Table \"<name>\" deleted").
    [[nodiscard]] QCoro::Task<void> deleteTable(QString docId, QString name);

signals:
    // Saving or the name's error changed.
    void changed();
    void tablesChanged();
    void notice(const QString& message);

private:
    void setSaving(bool saving);
    void showTables(const docstore::QuerySnapshot& snapshot);

    ConfirmDelete m_confirmDelete;
    bool m_loaded = false;
    QList<ManagedTable> m_tables;
    bool m_saving = false;
    QString m_nameError;
    LiveQueryWatch m_live;
    LifetimeGuard m_guard;
};

} // namespace velmora
