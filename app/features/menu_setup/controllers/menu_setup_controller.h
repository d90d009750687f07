#pragma once

#include "app/features/menu_setup/repositories/menu_setup_repository.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// What one menu setup screen shows of the menu in scope: its categories in menu order and the
// items of the categories it asks for, both kept current by live reads of the repository, and
// the screen's writes. Each screen holds its own.
//
// Threading: GUI thread only.
class MenuSetupController {
public:
    explicit MenuSetupController(QString logTag, MenuSetupRepository repository = {});
    MenuSetupController(const MenuSetupController&) = delete;
    MenuSetupController& operator=(const MenuSetupController&) = delete;
    ~MenuSetupController();

    // Starts the live read of the categories (again after stopCategories).
    void watchCategories();
    bool hasCategorySnapshot() const { return m_receivedCategories; }
    const QList<docstore::DocumentSnapshot>& categories() const { return m_categories; }
    // The category's name as the editor shows it; nothing for an unknown category or one
    // without a name.
    std::optional<QString> categoryName(const QString& categoryId) const;
    ui::Signal& categoriesChanged() { return m_categoriesChanged; }

    // Keeps a live read of the items of exactly these categories (others are closed and
    // forgotten).
    void watchItemsOf(const QSet<QString>& categoryIds);
    // The category's items in menu order; nothing before its first snapshot or when unwatched.
    std::optional<QList<docstore::DocumentSnapshot>> items(const QString& categoryId) const;
    // With the id of the category whose items changed.
    ui::Observable<QString>& itemsChanged() { return m_itemsChanged; }

    [[nodiscard]] QCoro::Task<QString> addCategory(QString name);
    [[nodiscard]] QCoro::Task<void> deleteCategory(QString categoryId);
    [[nodiscard]] QCoro::Task<void> deleteMenuItem(QString categoryId, QString itemId);
    [[nodiscard]] QCoro::Task<void> saveMenuItem(MenuSetupRepository::ItemSave save);

private:
    void showItems(const QString& categoryId, const QList<docstore::DocumentSnapshot>& docs);

    QString m_logTag;
    MenuSetupRepository m_repository;
    MenuSetupRepository::Watch m_categoriesListener;
    bool m_receivedCategories = false;
    QList<docstore::DocumentSnapshot> m_categories;
    ui::Signal m_categoriesChanged;
    QHash<QString, MenuSetupRepository::Watch> m_itemListeners;
    QHash<QString, QList<docstore::DocumentSnapshot>> m_items;
    ui::Observable<QString> m_itemsChanged;
};

} // namespace velmora
