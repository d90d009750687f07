#pragma once

#include "app/features/kitchen/models/kitchen_board.h"
#include "app/features/kitchen/widgets/kitchen_order_card.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class KitchenOrderCard;
class KitchenOrdersController;

// The "Kitchen" tab: the app bar (connection chip, refresh, list/grid toggle, category filter
// button with its badge), the "All Orders" / "Served Orders" tabs, the order-type bar and filter
// hint slots, and the scrolling content: the order cards in a masonry grid (2 to 5 columns, or a
// list or two columns on a narrow page), the preparation view slot, or the empty state. Pull down
// from the top to refresh.
//
// Cards are rebuilt only when what they show changed; the scroll position is kept across rebuilds.
class KitchenOrdersView : public QWidget {
    Q_OBJECT

public:
    explicit KitchenOrdersView(QWidget* parent = nullptr);
    ~KitchenOrdersView() override;

    KitchenOrdersController& controller() const { return *m_controller; }
    void setActive(bool active);

    // Places for the filter controls and the preparation view.
    void setOrderTypeBar(QWidget* bar);
    void setFilterBanner(QWidget* banner);
    // A bar under the scrolling content (the preparation view's selection bar).
    void setBottomBar(QWidget* bar);
    // The preparation view's content for the page, or nothing when it has nothing to show: the
    // one shown now (`current`, may be none) brought up to date, or a new one.
    using PreparationViewFactory = std::function<QWidget*(QWidget* parent, QWidget* current)>;
    void setPreparationViewFactory(PreparationViewFactory factory);
    // The filter button's action and badge ("" hides it).
    void setFilterAction(std::function<void()> open);
    void setFilterBadge(const QString& text);
    // How many orders an item is pending on (for the line badges), and the badge's action.
    void setPendingCounts(std::function<int(const QString& itemName)> count,
                          std::function<void(const QString& itemName)> onTap);
    // The read-out of a card's lines; without it no speak button is shown.
    void setSpeakAction(std::function<void(const QList<OrderLine>&)> speak);

    // The actions the order cards are built with (also for cards shown by the preparation view).
    KitchenCardActions cardActions();

    // For tests and the screenshots.
    QList<KitchenOrderCard*> cards() const;
    int cardsBuiltLastTime() const { return m_builtLastTime; }
    int columnCount() const;
    bool showsList() const { return m_listMode; }
    QString emptyMessage() const;
    void rebuild();
    void showPriorityDialog(const QString& docId, bool priority, const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildTabs();
    void refreshBar();
    // The cards and the empty state; the preparation view too unless only decorations changed.
    void rebuildCards(bool rebuildPreparation = true);
    void redrawTimes();
    void serveOrder(const QString& name, const QString& docId);

    KitchenOrdersController* m_controller;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_layoutToggle = nullptr;
    QToolButton* m_filter = nullptr;
    QLabel* m_filterBadge = nullptr;
    QWidget* m_tabs = nullptr;
    QList<QPushButton*> m_tabButtons;
    QProgressBar* m_progress = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_refreshSpinner = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_typeBarSlot = nullptr;
    QVBoxLayout* m_bannerSlot = nullptr;
    QVBoxLayout* m_bottomBarSlot = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_cardsHolder = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyText = nullptr;
    QLabel* m_emptyDetail = nullptr;
    QWidget* m_preparation = nullptr;
    PreparationViewFactory m_preparationFactory;
    std::function<void()> m_openFilter;
    std::function<int(const QString&)> m_pendingCount;
    std::function<void(const QString&)> m_pendingTap;
    std::function<void(const QList<OrderLine>&)> m_speak;
    QHash<QString, QPointer<KitchenOrderCard>> m_cards;
    bool m_redrawAll = false; // the cards' actions changed: every card is drawn again once
    QString m_layoutIdentity;
    QStringList m_shownKeys;
    QString m_barState;
    bool m_listMode = false;
    int m_builtLastTime = 0;
};

} // namespace velmora
