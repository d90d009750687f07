#pragma once

#include "app/core/models/menu_stock_entry.h"
#include "app/features/stock/repositories/stock_repository.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <optional>

namespace velmora {

// The stock screen's multi-selection and busy flag; each action's failure comes back as the
// message to show. Registered lazily and re-created after release; a restaurant switch empties
// the selection.
// Threading: GUI thread only.
class StockController : public ui::Service {
public:
    static constexpr auto kSelectAtLeastOne = "Select at least one item.";

    explicit StockController(StockRepository& repository);

    // True while a stock batch is being written.
    ui::Observable<bool> isUpdating{false};
    // Selection keys in the order they were added, each once. A key whose entry has left the
    // list stays until the selection changes or an action succeeds.
    ui::Observable<QStringList> selectedKeys;

    [[nodiscard]] ui::Subscription watchMenuStock(StockRepository::Listener onData,
                                                  StockRepository::ErrorListener onError) const;

    void toggleSelection(const QString& key, std::optional<bool> selected);
    bool isAllSelected(const QList<MenuStockEntry>& entries) const;
    void toggleSelectAll(const QList<MenuStockEntry>& entries, std::optional<bool> selected);
    void clearSelection() { selectedKeys.set({}); }

    // None on success (the selection is emptied), else the message (the selection stays).
    [[nodiscard]] QCoro::Task<std::optional<QString>> markSelectedOutAuto(QDateTime nextStockTime);
    [[nodiscard]] QCoro::Task<std::optional<QString>> markSelectedOutManual();
    [[nodiscard]] QCoro::Task<std::optional<QString>> markSelectedInStock();

private:
    enum class Action { outAuto, outManual, inStock };
    [[nodiscard]] QCoro::Task<std::optional<QString>> apply(Action action,
                                                            std::optional<QDateTime> time);

    StockRepository& m_repository;
};

} // namespace velmora
