#pragma once

#include "app/features/orders/models/table_item_key.h"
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
    //
    // When nothing was written (for example because the order changed on another device since
    // the keys were made), the selection is refreshed from the order as stored now
    // (refreshSelection), so that a retry names the lines the user ticked.
    [[nodiscard]] QCoro::Task<bool> submitSelected();
    [[nodiscard]] QCoro::Task<bool> submitSelectedUnserved();
    [[nodiscard]] QCoro::Task<bool> deleteSelected();
    // Removes exactly these lines (the ones a confirmation was asked for), whatever is selected
    // now; on success a selection of their order ends.
    [[nodiscard]] QCoro::Task<bool> deleteItems(QList<TableItemKey> keys);

    // Places the selected keys of the selecting order docId on the current lines they were made
    // from: a key whose position still holds its line stays; another moves to the untaken line of
    // the same name and item id (the same round first, then the nearest position); a key whose
    // line is gone is dropped. Notifies the card.
    void refreshSelection(const QString& docId, const QList<OrderLine>& currentLines);

    // Expires when the controller is destroyed; for work that resumes after a wait.
    std::weak_ptr<const bool> lifetime() const { return m_alive; }

private:
    void notify(const QString& docId);
    QList<TableItemKey> selectedList() const;
    // After an edit that wrote nothing: re-reads the order and refreshes its selection.
    [[nodiscard]] QCoro::Task<void> refreshAfterRefusal(QString docId);

    std::optional<QString> m_selectedDocId;
    QSet<TableItemKey> m_selectedKeys;
    std::map<QString, std::unique_ptr<ui::Signal>> m_docNotifiers;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace velmora
