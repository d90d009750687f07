#pragma once

#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/kitchen/controllers/kitchen_preparation_selection.h"
#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"
#include "app/features/kitchen/models/kitchen_preparation_view_index.h"
#include "app/features/kitchen/services/kitchen_menu_filter.h"
#include "app/features/kitchen/widgets/kitchen_category_filter_dialog.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/timer.h"

#include <QColor>
#include <QHash>
#include <QSet>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace velmora {

class KitchenOrderCard;
class KitchenOrdersView;
class KitchenPreparationOrdersList;
class KitchenPreparationSelectionBar;

// What the kitchen page shows beyond its order cards: the display filters (the category dialog
// behind the filter button and its badge, the order-type bar, the hint banner with "Show all",
// all stored per device), the read-out of a card, the new-order pop-up, the pending-on-several-
// orders badges and sheet, and the preparation view. Attached to the page once; lives as long as
// it does.
//
// Threading: GUI thread only.
class KitchenDisplayControls : public QObject {
    Q_OBJECT

public:
    // Creates the controls as a child of the page and hooks them into it.
    static KitchenDisplayControls* attach(KitchenOrdersView* view);

    KitchenMenuFilter& menuFilter() { return m_menuFilter; }
    const KitchenCrossTablePendingIndex& pendingIndex() const { return m_pendingIndex; }
    const QList<KitchenPreparationItemGroup>& preparationGroups() const { return m_groups; }
    KitchenPreparationSelection& preparationSelection() const { return *m_selection; }
    KitchenPreparationOrdersList* preparationList() const;
    bool bannerShown() const;
    // The items the preparation view highlights now, and the colour.
    const QSet<QString>& preparationBlinkItems() const { return m_blinkItems; }
    const QColor& preparationBlinkColor() const { return m_blinkColor; }

    // The controls' actions (public for tests and the screenshots).
    [[nodiscard]] QCoro::Task<void> openCategoryFilter();
    void applyFilterChange(const KitchenDisplayFilterState& state, KitchenFilterChange change);
    void chooseOrderType(KitchenOrderType type);
    void showAll();
    void openPendingSheet(const QString& itemName);

private:
    explicit KitchenDisplayControls(KitchenOrdersView* view);

    QList<TableGroup> display(const QList<TableGroup>& all,
                              const KitchenOrdersController::DisplayContext& context);
    bool passesSoundGate(const TableGroup* round) const;
    void handlePreparationAlerts(const QList<TableGroup>& displayed,
                                 const KitchenTracking& previous, bool emptyBoard);
    void rebaselinePreparationTokens();
    void notifyPreparationItems(const QStringList& items, bool update, bool serve,
                                const QString& serveEventKey, const KitchenTracking& previous);
    void invalidateMenuFilterWhenStale();
    void refreshControls();
    QWidget* buildPreparation(QWidget* parent, QWidget* current);
    KitchenOrdersController& controller() const;

    QPointer<KitchenOrdersView> m_view;
    KitchenMenuFilter m_menuFilter;
    std::optional<int> m_menuVersionSeen;
    std::optional<int> m_scopeRevisionSeen;
    KitchenCrossTablePendingIndex m_pendingIndex;
    QList<KitchenPreparationItemGroup> m_groups;
    QList<std::pair<int, TableGroup>> m_footerRounds;
    KitchenOrderTypeBar* m_orderTypeBar = nullptr;
    KitchenFilterHintBanner* m_banner = nullptr;
    KitchenPreparationSelection* m_selection = nullptr;
    KitchenPreparationSelectionBar* m_selectionBar = nullptr;
    QPointer<KitchenPreparationOrdersList> m_list;
    QHash<QString, QPointer<KitchenOrderCard>> m_footerCards; // by round key
    QHash<QString, QSet<QString>> m_tokens;
    bool m_tokensTaken = false;
    QSet<QString> m_blinkItems;
    QColor m_blinkColor;
    ui::TimerHandle m_blinkTimer;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
