#pragma once

#include "app/features/kitchen/models/kitchen_category_filter_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QVBoxLayout;

namespace velmora {

// Which control of the filter dialog changed the state: the board stores the delivery-order
// switch and the category filter apart.
enum class KitchenFilterChange { zomatoInAll, categories };

// The "Filter by Category" dialog over the cached menu: "Show Zomato Orders", "All Categories"
// and one tri-state row per category with its items under it while it is selected. Every change
// is handed to onChange at once (the board applies and stores it); "Done" and "Close" only close
// the dialog.
class KitchenCategoryFilterDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "kitchen_category_filter";
    using OnChange = std::function<void(const KitchenDisplayFilterState&, KitchenFilterChange)>;

    // Opens the dialog on the root navigator; completes when it is closed.
    [[nodiscard]] static QCoro::Task<void> open(MenuItemsByCategory menu,
                                                KitchenDisplayFilterState state, OnChange onChange);

    // bodyHeight: the height of the list part (60 % of the screen).
    KitchenCategoryFilterDialog(MenuItemsByCategory menu, KitchenDisplayFilterState state,
                                OnChange onChange, int bodyHeight, QWidget* parent = nullptr);

    const KitchenCategoryFilterModel& model() const { return m_model; }

signals:
    void closeRequested();

private:
    void rebuildRows();
    void changed(KitchenFilterChange change);

    KitchenCategoryFilterModel m_model;
    OnChange m_onChange;
    QCheckBox* m_zomato = nullptr;
    QCheckBox* m_allCategories = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
};

// The order-type bar: "All", "Table", "TakeAway", "Zomato", each a radio mark and its label.
class KitchenOrderTypeBar : public QWidget {
    Q_OBJECT

public:
    explicit KitchenOrderTypeBar(QWidget* parent = nullptr);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_index; }

signals:
    // A choice other than the current one was tapped.
    void indexChosen(int index);

private:
    void restyle();

    int m_index = 0;
    QList<QWidget*> m_choices;
};

// "Some orders may be hidden by kitchen filters." with its "Show all" button.
class KitchenFilterHintBanner : public QWidget {
    Q_OBJECT

public:
    explicit KitchenFilterHintBanner(QWidget* parent = nullptr);

signals:
    void showAllClicked();
};

} // namespace velmora
