#pragma once

#include "app/features/tables/models/table_item_key.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace velmora {

// The multi-select of lines on one order card at a time, owned by a page (the dashboard or the
// kitchen). A card's parts listen to their own document's notifier only.
//
// Threading: GUI thread only.
class TableItemSelectionController {
public:
    TableItemSelectionController() = default;
    TableItemSelectionController(const TableItemSelectionController&) = delete;
    TableItemSelectionController& operator=(const TableItemSelectionController&) = delete;

    const std::optional<QString>& selectedDocId() const { return m_selectedDocId; }
    const QSet<TableItemKey>& selectedKeys() const { return m_selectedKeys; }

    // The document's change notifier, created on first request.
    ui::Signal& listenableFor(const QString& docId);
    bool isSelectionModeFor(const QString& docId) const;
    bool isSelected(const TableItemKey& key) const;
    QSet<TableItemKey> selectedFor(const QString& docId) const;

    // Starts selecting the key's card with only this key; another card's selection is dropped.
    void startSelection(const TableItemKey& key);
    // Adds or removes a key of the selecting card; keys of other cards are ignored.
    void toggle(const TableItemKey& key);
    void cancel();

    // Serve (with this device's serve bell suppressed for the lines), mark not served, or remove
    // the selected lines. False when nothing is selected or nothing was written; the selection
    // ends only on success. Store errors reach the caller with the selection kept.
    QCoro::Task<bool> submitSelected();
    QCoro::Task<bool> submitSelectedUnserved();
    QCoro::Task<bool> deleteSelected();

private:
    void notify(const QString& docId);
    QList<TableItemKey> selectedList() const;

    std::optional<QString> m_selectedDocId;
    QSet<TableItemKey> m_selectedKeys;
    std::map<QString, std::unique_ptr<ui::Signal>> m_docNotifiers;
};

} // namespace velmora
