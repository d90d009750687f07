#pragma once

#include "app/features/kitchen/models/kitchen_preparation_view_index.h"
#include "platform/common/lifetime_guard.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

// The kitchen's item-grouped preparation view: one block per menu item on the displayed orders,
// one line per order, served state and remark (a quantity chip and a short order label), then
// the delivery-platform orders that have only a screenshot as order cards after the blocks.
// Unserved lines are picked by tapping and served together.
//
// The selection is pruned on every change of the blocks: a selected line that is gone, no longer
// shown or now served leaves it, so "n selected" counts only lines the cook can see selected.
//
// Threading: GUI thread only.
class KitchenPreparationOrdersList : public QWidget {
    Q_OBJECT

public:
    struct Options {
        int columnCount = 1;
        int spacing = 12;
        int insets = 12;
        bool useGrid = false;
        bool isServedTab = false;
        bool voiceAnnouncementEnabled = false;
    };
    using RelativeTime = std::function<QString(const QDateTime&)>;
    using SpeakItem = std::function<void(const QString& name, int qty)>;

    explicit KitchenPreparationOrdersList(RelativeTime formatRelativeTime,
                                          QWidget* parent = nullptr);
    ~KitchenPreparationOrdersList() override;

    // The blocks and the cards after them (the list takes the cards). Keeps the scroll offset.
    void setContent(QList<KitchenPreparationItemGroup> groups, QList<QWidget*> footerCards);
    void setOptions(const Options& options);
    // Normalised item names to highlight, and the colour.
    void setBlinkingItems(QSet<QString> items, QColor colour);
    // The speak buttons' action (by default the kitchen's read-out).
    void setSpeakItem(SpeakItem speak) { m_speak = std::move(speak); }
    // Redraws the time labels (the kitchen's minute tick).
    void refreshTimes();

    const QList<KitchenPreparationItemGroup>& groups() const { return m_groups; }
    bool isSelecting() const { return m_isSelecting; }
    bool isServing() const { return m_isServing; }
    const QSet<QString>& selectedLineKeys() const { return m_selectedLineKeys; }
    QScrollArea* scrollArea() const { return m_scroll; }

    void onLineTap(const KitchenPreparationTableLine& line);
    void cancelSelection();
    [[nodiscard]] QCoro::Task<void> serveSelected();

private:
    void rebuild();
    void pruneSelection();
    void updateSelectionBar();
    QWidget* buildBlock(const KitchenPreparationItemGroup& group);
    QWidget* buildLineRow(const KitchenPreparationTableLine& line, const QColor& header);

    RelativeTime m_formatRelativeTime;
    SpeakItem m_speak;
    Options m_options;
    QList<KitchenPreparationItemGroup> m_groups;
    QList<QPointer<QWidget>> m_footerCards;
    QSet<QString> m_blinkingItems;
    QColor m_blinkColour;
    QSet<QString> m_selectedLineKeys;
    bool m_isSelecting = false;
    bool m_isServing = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_selectionBar = nullptr;
    QLabel* m_selectionCount = nullptr;
    QList<std::pair<QPointer<QLabel>, QDateTime>> m_timeLabels;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
