#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class DashboardZomatoPasteScope;
class OrderCard;
class TableDashboardController;

namespace ui {
class ElidedLabel;
class MasonryLayout;
} // namespace ui

// The "Dashboard" tab: the app bar (restaurant, switcher, connection chip, refresh, filter,
// layout toggle or count, sign out), the tabs All / Tables / Take Away / Zomato, every open order
// as a card in a masonry grid of 2 to 5 columns (or a list at 600 px and less, when chosen), the
// empty and loading states, pull-to-refresh and the floating "Take Away" button.
//
// The cards are rebuilt only for orders whose shown values changed; the others stay as they are.
class TableDashboardView : public QWidget {
    Q_OBJECT

public:
    explicit TableDashboardView(QWidget* parent = nullptr);
    ~TableDashboardView() override;

    TableDashboardController& controller() const { return *m_controller; }
    void setActive(bool active);

    // The cards shown, in order (for tests and the benchmark).
    QList<OrderCard*> cards() const;
    // How many cards the last rebuild created or redrew (a card keeps its unchanged parts).
    int cardsBuiltLastTime() const { return m_builtLastTime; }
    int columnCount() const;
    bool showsList() const;

    // Opens the filter sheet.
    void showFilterSheet();
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildTabs();
    void refreshAppBar(const QStringList& shownNames);
    // The count pill: dining tables and take-away or delivery orders counted apart
    // ("3 tables · 1 order").
    QString countText(const QStringList& names) const;
    void placeActionButton();
    // Cards are kept per order document (a rename keeps its card); an order not stored yet goes
    // by its name.
    QString cardKey(const QString& name) const;

    TableDashboardController* m_controller;
    ui::ElidedLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_switcher = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_filter = nullptr;
    QToolButton* m_layoutToggle = nullptr;
    QLabel* m_countPill = nullptr;
    QProgressBar* m_progress = nullptr;
    QList<QPushButton*> m_tabs;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_cardsHolder = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_clearFilter = nullptr;
    QPushButton* m_manageTables = nullptr; // on the empty board: opens the add-table screen
    QPushButton* m_actionButton = nullptr;
    DashboardZomatoPasteScope* m_paste = nullptr; // Ctrl+V / Meta+V while the tab is in front
    QHash<QString, QPointer<OrderCard>> m_cards;
    QStringList m_shownKeys;
    QString m_barState;
    int m_filterIconState = -1;
    bool m_listMode = false;
    int m_builtLastTime = 0;
};

} // namespace velmora
