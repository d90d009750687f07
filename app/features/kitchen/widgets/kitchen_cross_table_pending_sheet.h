#pragma once

#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"
#include "platform/common/lifetime_guard.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;
class QToolButton;

namespace velmora {

using KitchenRelativeTime = std::function<QString(const QDateTime&)>;

// The pulsing number on an order line whose item waits on several orders: the number of those
// orders; a tap opens the pending sheet.
class KitchenCrossTablePendingBadge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal pulse READ pulse WRITE setPulse)

public:
    static constexpr int kPulseMs = 900;
    static constexpr qreal kPulseScale = 1.12;

    explicit KitchenCrossTablePendingBadge(int count, QWidget* parent = nullptr);
    ~KitchenCrossTablePendingBadge() override;

    int count() const { return m_count; }
    // Shows another number (in place, with its colour and tooltip).
    void setCount(int count);
    qreal pulse() const { return m_pulse; }
    void setPulse(qreal scale);
    QColor colour() const { return m_colour; }

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_count = 0;
    QColor m_colour;
    qreal m_pulse = 1.0;
};

// The content of the pending sheet: one row per order on which the tapped item (and its other
// portions and variants) waits, oldest first, to be selected and marked served across orders in
// one action. A copy of the index as it was when the sheet opened: later snapshots do not change
// it; rows leave it only through its own serve.
class KitchenCrossTablePendingSheetBody : public QWidget {
    Q_OBJECT

public:
    KitchenCrossTablePendingSheetBody(KitchenRelativeTime formatRelativeTime,
                                      QList<KitchenCrossTablePendingSummary> variantGroups,
                                      KitchenCrossTablePendingSummary summary,
                                      QWidget* parent = nullptr);
    ~KitchenCrossTablePendingSheetBody() override;

    int rowCount() const { return static_cast<int>(m_entries.size()); }
    bool isSelecting() const { return m_isSelecting; }
    bool isServing() const { return m_isServing; }
    QList<int> selectedRows() const { return m_selectedRows; }
    int selectedQty() const;
    int totalQty() const;
    bool hasMultipleVariantGroups() const;

    void onRowTap(int row);
    void cancelSelection();
    [[nodiscard]] QCoro::Task<void> serveSelected();

signals:
    // No row is left: the sheet closes.
    void closeRequested();
    // The rows or the selection changed and were drawn again.
    void rebuilt();

private:
    struct SheetEntry {
        QString displayName;
        KitchenCrossTablePendingEntry entry;
    };

    void rebuild();

    KitchenRelativeTime m_formatRelativeTime;
    KitchenCrossTablePendingSummary m_summary;
    QList<SheetEntry> m_entries;
    QList<int> m_selectedRows;
    bool m_isSelecting = false;
    bool m_isServing = false;
    QVBoxLayout* m_content = nullptr;
    LifetimeGuard m_lifetime;
};

// The pending sheet as a modal bottom sheet over the whole application.
class KitchenCrossTablePendingSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "kitchen_cross_table_pending_sheet";

    // Opens the sheet on the root navigator; completes when it is closed.
    [[nodiscard]] static QCoro::Task<void>
    show(KitchenRelativeTime formatRelativeTime,
         QList<KitchenCrossTablePendingSummary> variantGroups,
         KitchenCrossTablePendingSummary summary);

    KitchenCrossTablePendingSheet(KitchenCrossTablePendingSheetBody* body, QWidget* parent);

    KitchenCrossTablePendingSheetBody* body() const { return m_body; }

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void placePanel();

    QWidget* m_panel;
    KitchenCrossTablePendingSheetBody* m_body;
};

} // namespace velmora
