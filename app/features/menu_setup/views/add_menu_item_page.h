#pragma once

#include "platform/docstore/docstore.h"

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

    // What the screen shows now, for tests: the category titles, and the item names of the
    // expanded categories.
    QStringList listedCategoryNames() const;
    QStringList listedItemNames(const QString& categoryId) const;
    bool isExpanded(const QString& categoryId) const { return m_expanded.contains(categoryId); }
    void setExpanded(const QString& categoryId, bool expanded);
    bool showsEmptyState() const;

    QCoro::Task<void> openAddItemSheet();
    QCoro::Task<void> openEditItemSheet(QString categoryId, QString categoryName, QString itemId,
                                        docstore::Map itemData);
    QCoro::Task<void> deleteMenuItem(QString categoryId, QString itemId, QString name);

private:
    struct CategoryCard;
    void showCategories(const docstore::QuerySnapshot& snapshot);
    void rebuild();
    void showItems(const QString& categoryId, const docstore::QuerySnapshot& snapshot);
    QWidget* buildCard(const docstore::DocumentSnapshot& category);

    SetupPageLayout* m_layout = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_emptyState = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::optional<docstore::ListenerRegistration> m_categoriesListener;
    QList<docstore::DocumentSnapshot> m_categories;
    bool m_receivedCategories = false;
    bool m_firstExpanded = false;
    QSet<QString> m_expanded;
    QHash<QString, std::shared_ptr<docstore::ListenerRegistration>> m_itemListeners;
    QHash<QString, QWidget*> m_itemBoxes;
    QHash<QString, QStringList> m_itemNames;
    QHash<QString, docstore::QuerySnapshot> m_itemSnapshots;
};

} // namespace velmora
