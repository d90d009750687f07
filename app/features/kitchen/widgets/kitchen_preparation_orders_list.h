#pragma once

#include "app/features/kitchen/controllers/kitchen_preparation_selection.h"
#include "app/features/kitchen/models/kitchen_preparation_view_index.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace velmora {

// The kitchen's item-grouped preparation view: one block per menu item on the displayed orders,
// one line per order, served state and remark (a quantity chip and a short order label), then
// the delivery-platform orders that have only a screenshot as order cards after the blocks. In a
// list the blocks stand one under the other between dark dividers; in the grid they fill the
// columns of a masonry layout. Unserved lines are picked by tapping (the selection lives in a
// KitchenPreparationSelection, so that it outlives the view's rebuilds).
//
// The content of the kitchen page's scroll area; the selection bar stands apart, under it.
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

        bool operator==(const Options&) const = default;
    };
    using RelativeTime = std::function<QString(const QDateTime&)>;
    using SpeakItem = std::function<void(const QString& name, int qty)>;

    KitchenPreparationOrdersList(RelativeTime formatRelativeTime,
                                 KitchenPreparationSelection* selection, QWidget* parent = nullptr);
    ~KitchenPreparationOrdersList() override;

    // The blocks and the cards after them (the list takes the cards).
    void setContent(QList<KitchenPreparationItemGroup> groups, QList<QWidget*> footerCards);
    void setOptions(const Options& options);
    // Normalised item names to highlight, and the colour.
    void setBlinkingItems(QSet<QString> items, QColor colour);
    // The speak buttons' action (by default the kitchen's read-out).
    void setSpeakItem(SpeakItem speak) { m_speak = std::move(speak); }
    // Redraws the time labels (the kitchen's minute tick).
    void refreshTimes();

    const QList<KitchenPreparationItemGroup>& groups() const { return m_groups; }
    KitchenPreparationSelection& selection() const { return *m_selection; }

private:
    // One line's row as drawn, and what it shows.
    struct LineRow {
        QString signature;
        QWidget* widget = nullptr;
        QPointer<QLabel> time;
        QDateTime at;
    };
    // One item's block: its header and its rows by line.
    struct Block {
        QFrame* frame = nullptr;
        QVBoxLayout* column = nullptr;
        QWidget* header = nullptr;
        QString headerSignature;
        QHash<QString, LineRow> rows;
    };

    void rebuild();
    void scheduleRebuild();
    void updateBlock(Block& block, const KitchenPreparationItemGroup& group, const QString& key);
    void arrange(const QStringList& keys);
    QString rowSignature(const KitchenPreparationTableLine& line, const QString& lineKey) const;
    QWidget* buildBlockHeader(const KitchenPreparationItemGroup& group, QWidget* parent);
    QWidget* buildLineRow(const KitchenPreparationTableLine& line, QPointer<QLabel>* timeLabel);
    // The block's frame: its blink colour while its item blinks, else white.
    void styleBlock(QFrame* block) const;

    RelativeTime m_formatRelativeTime;
    QPointer<KitchenPreparationSelection> m_selection;
    SpeakItem m_speak;
    Options m_options;
    QList<KitchenPreparationItemGroup> m_groups;
    QList<QPointer<QWidget>> m_footerCards;
    QSet<QString> m_blinkingItems;
    QColor m_blinkColour;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    QHash<QString, Block> m_blocks; // by normalised item name
    QList<QWidget*> m_holders;      // the grids and dividers of the arrangement
    QString m_arrangement;          // what the arrangement holds, in order
    bool m_rebuildPending = false;
};

// "<n> selected", "Cancel" and the serve action of the preparation view, shown while lines are
// selected (never on the "Served Orders" tab).
class KitchenPreparationSelectionBar : public QWidget {
    Q_OBJECT

public:
    explicit KitchenPreparationSelectionBar(KitchenPreparationSelection* selection,
                                            QWidget* parent = nullptr);
    void setServedTab(bool servedTab);

private:
    void refresh();

    QPointer<KitchenPreparationSelection> m_selection;
    bool m_servedTab = false;
    QLabel* m_count = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_serve = nullptr;
    QWidget* m_serving = nullptr;
};

} // namespace velmora
