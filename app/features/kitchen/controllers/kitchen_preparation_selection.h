#pragma once

#include "app/features/kitchen/models/kitchen_preparation_view_index.h"
#include "platform/common/lifetime_guard.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace velmora {

// The line selection of the preparation view and its serve action. It outlives the view's
// widgets, which are rebuilt with every snapshot, and is pruned whenever the blocks change: a
// selected line that is gone, no longer shown or now served leaves it, so "n selected" counts
// only lines the cook sees selected. A change of tab, order type, layout or column count starts
// it afresh (setIdentity).
//
// Threading: GUI thread only.
class KitchenPreparationSelection : public QObject {
    Q_OBJECT

public:
    explicit KitchenPreparationSelection(QObject* parent = nullptr);
    ~KitchenPreparationSelection() override;

    // The blocks now shown; the selection keeps only their unserved lines.
    void setGroups(const QList<KitchenPreparationItemGroup>& groups);
    // "kitchen_prep_<tab>_<orderType>_<grid|list>_<columns>": another identity clears the
    // selection.
    void setIdentity(const QString& identity);

    bool isSelecting() const { return m_isSelecting; }
    bool isServing() const { return m_isServing; }
    bool isSelected(const KitchenPreparationTableLine& line) const;
    const QSet<QString>& selectedLineKeys() const { return m_selected; }

    // Served lines and taps while a serve runs are ignored.
    void onLineTap(const KitchenPreparationTableLine& line);
    void cancelSelection();
    // Marks the selected lines served (order by order). Lines of orders that were written leave
    // the selection; those of orders that changed since they were shown stay, and a message says
    // so. Nothing written: "Could not mark items as served. Please try again."; a failure:
    // "Failed to update: " and the error.
    [[nodiscard]] QCoro::Task<void> serveSelected();

signals:
    void changed();

private:
    QList<KitchenPreparationItemGroup> m_groups;
    QString m_identity;
    QSet<QString> m_selected;
    bool m_isSelecting = false;
    bool m_isServing = false;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
