/*
 * Mirrors categories and selected items from the repository's live reads and passes writes on to
 * it. A snapshot replaces the stored list first and then notifies, so listeners read the new
 * state. Writes do not touch the lists; their results arrive through the listeners.
 */
#include "app/features/menu_setup/controllers/menu_setup_controller.h"

#include "app/core/services/menu_cache_item.h"

namespace velmora {

MenuSetupController::MenuSetupController(QString logTag, MenuSetupRepository repository)
    : m_logTag(std::move(logTag))
    , m_repository(repository) {}

MenuSetupController::~MenuSetupController() = default;

void MenuSetupController::watchCategories() {
    // The old registration is dropped before the new one is requested, so the two do not overlap.
    m_categoriesListener.reset();
    m_categoriesListener = m_repository.watchCategories(
        [this](const QList<docstore::DocumentSnapshot>& docs) {
            m_categories = docs;
            m_receivedCategories = true;
            m_categoriesChanged.emitNow();
        },
        m_logTag);
}

std::optional<QString> MenuSetupController::categoryName(const QString& categoryId) const {
    for (const auto& category : m_categories) {
        if (category.id() == categoryId) {
            // A category without a name field gives nothing, unlike one whose stored name is
            // empty.
            if (!category.contains(QStringLiteral("name"))) {
                return std::nullopt;
            }
            return menuValueText(category.get(QStringLiteral("name")));
        }
    }
    return std::nullopt;
}

// With a and b watched, asking for b and c drops a with its items, keeps b's listener as it is and
// opens c. An empty set closes them all.
void MenuSetupController::watchItemsOf(const QSet<QString>& categoryIds) {
    for (auto it = m_itemListeners.begin(); it != m_itemListeners.end();) {
        if (!categoryIds.contains(it.key())) {
            m_items.remove(it.key());
            // erase() already returns the next entry, so only the other branch advances.
            it = m_itemListeners.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& id : categoryIds) {
        if (m_itemListeners.contains(id)) {
            continue;
        }
        auto registration = m_repository.watchItems(
            id, [this, id](const QList<docstore::DocumentSnapshot>& docs) { showItems(id, docs); },
            m_logTag);
        m_itemListeners.insert(id, std::move(registration));
    }
}

void MenuSetupController::showItems(const QString& categoryId,
                                    const QList<docstore::DocumentSnapshot>& docs) {
    m_items.insert(categoryId, docs);
    // A second snapshot for the same category leaves the id unchanged; refresh() then notifies
    // listeners anyway.
    if (!m_itemsChanged.set(categoryId)) {
        m_itemsChanged.refresh();
    }
}

std::optional<QList<docstore::DocumentSnapshot>>
MenuSetupController::items(const QString& categoryId) const {
    const auto it = m_items.constFind(categoryId);
    // Nothing means not loaded, while an empty list means a category without items.
    if (it == m_items.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

QCoro::Task<QString> MenuSetupController::addCategory(QString name) {
    // The copy lives in the coroutine, so the write can finish after the controller is destroyed.
    // The other writes do the same.
    const MenuSetupRepository repository = m_repository;
    const QString id = co_await repository.addCategory(std::move(name));
    co_return id;
}

QCoro::Task<void> MenuSetupController::deleteCategory(QString categoryId) {
    const MenuSetupRepository repository = m_repository;
    co_await repository.deleteCategory(std::move(categoryId));
}

QCoro::Task<void> MenuSetupController::deleteMenuItem(QString categoryId, QString itemId) {
    const MenuSetupRepository repository = m_repository;
    co_await repository.deleteMenuItem(std::move(categoryId), std::move(itemId));
}

QCoro::Task<void> MenuSetupController::saveMenuItem(MenuSetupRepository::ItemSave save) {
    const MenuSetupRepository repository = m_repository;
    co_await repository.saveMenuItem(std::move(save));
}

} // namespace velmora
