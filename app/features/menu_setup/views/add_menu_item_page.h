#pragma once

#include "app/features/menu_setup/controllers/menu_setup_controller.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <optional>

class QVBoxLayout;
class QStackedWidget;

namespace velmora {

class SetupPageLayout;

// The price shown on an item row: the variants ("Half ₹150 / Full ₹280"), the half and full
// price ("₹150 / ₹280") or the single price ("₹250"), each rounded to a whole number.
QString menuItemPriceLabel(const docstore::Map& item);

// The admin's screen of the menu's dishes: every category of the menu in scope as a card that
// expands to its items, kept current by live queries; items are added, edited (also moved to
// another category) and deleted from here.
class AddMenuItemPage : public QWidget {
    Q_OBJECT

public:
    explicit AddMenuItemPage(QWidget* parent = nullptr);
    ~AddMenuItemPage() override;

    static void open();

    // Opens or closes a category's card; the items of open cards are kept current.
    void setExpanded(const QString& categoryId, bool expanded);

    [[nodiscard]] QCoro::Task<void> openAddItemSheet();
    [[nodiscard]] QCoro::Task<void> openEditItemSheet(QString categoryId, QString categoryName,
                                                      QString itemId, docstore::Map itemData);
    [[nodiscard]] QCoro::Task<void> deleteMenuItem(QString categoryId, QString itemId,
                                                   QString name);

private:
    struct CategoryCard;
    void showCategories();
    void rebuild();
    void showItems(const QString& categoryId);
    QWidget* buildCard(const docstore::DocumentSnapshot& category);

    SetupPageLayout* m_layout = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_emptyState = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    MenuSetupController m_controller;
    ui::SubscriptionBag m_subscriptions;
    bool m_firstExpanded = false;
    QSet<QString> m_expanded;
    QHash<QString, QWidget*> m_itemBoxes;
};

} // namespace velmora
