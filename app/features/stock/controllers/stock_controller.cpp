/*
 * Holds the selected stock keys and turns them into repository writes. The toggle methods change
 * the selection, and the three mark methods all run through apply(), which takes the keys from it,
 * awaits the write and reports the outcome as an optional message. The live list passes straight
 * through from the repository and is not stored here.
 */
#include "app/features/stock/controllers/stock_controller.h"

#include "platform/common/app_error.h"

namespace velmora {

StockController::StockController(StockRepository& repository)
    : m_repository(repository) {}

ui::Subscription StockController::watchMenuStock(StockRepository::Listener onData,
                                                 StockRepository::ErrorListener onError) const {
    return m_repository.watchMenuStock(std::move(onData), std::move(onError));
}

// An empty `selected` counts as false and removes the key. Selecting a key that is already there
// leaves its position unchanged.
void StockController::toggleSelection(const QString& key, std::optional<bool> selected) {
    QStringList keys = selectedKeys.value();
    if (selected.value_or(false)) {
        if (!keys.contains(key)) {
            keys.append(key);
        }
    } else {
        keys.removeAll(key);
    }
    selectedKeys.set(keys);
}

bool StockController::isAllSelected(const QList<MenuStockEntry>& entries) const {
    // std::all_of is true for an empty range, so without this check an empty list would count as
    // fully selected.
    if (entries.isEmpty()) {
        return false;
    }
    const QStringList& keys = selectedKeys.value();
    return std::all_of(entries.begin(), entries.end(),
                       [&keys](const MenuStockEntry& entry) { return keys.contains(entry.key()); });
}

// Starts from an empty list, so the result replaces the whole selection: keys that belong to none
// of the given entries are dropped as well, whichever way the toggle goes.
void StockController::toggleSelectAll(const QList<MenuStockEntry>& entries,
                                      std::optional<bool> selected) {
    QStringList keys;
    if (selected.value_or(false)) {
        for (const MenuStockEntry& entry : entries) {
            if (!keys.contains(entry.key())) {
                keys.append(entry.key());
            }
        }
    }
    selectedKeys.set(keys);
}

QCoro::Task<std::optional<QString>> StockController::markSelectedOutAuto(QDateTime nextStockTime) {
    auto run = apply(Action::outAuto, nextStockTime);
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<QString>> StockController::markSelectedOutManual() {
    auto run = apply(Action::outManual, std::nullopt);
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<QString>> StockController::markSelectedInStock() {
    auto run = apply(Action::inStock, std::nullopt);
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<QString>> StockController::apply(Action action,
                                                           std::optional<QDateTime> time) {
    // A copy taken before the first suspension, so selection changes made during the write do not
    // alter what is written. With no keys the method returns before isUpdating is touched.
    const QStringList keys = selectedKeys.value();
    if (keys.isEmpty()) {
        co_return QString::fromLatin1(kSelectAtLeastOne);
    }
    isUpdating.set(true);
    std::optional<QString> failure;
    try {
        switch (action) {
        case Action::outAuto: {
            // Of the three mark methods only markSelectedOutAuto() uses this case, and it passes a
            // time, so the fallback is not reached from them.
            auto write = m_repository.markOutAuto(keys, time.value_or(QDateTime()));
            co_await std::move(write);
            break;
        }
        case Action::outManual: {
            auto write = m_repository.markOutManual(keys);
            co_await std::move(write);
            break;
        }
        case Action::inStock: {
            auto write = m_repository.markInStock(keys);
            co_await std::move(write);
            break;
        }
        }
        selectedKeys.set({});
    } catch (const std::exception& error) {
        // The selection is left alone on this path, so the user can repeat the action on the same
        // items.
        failure = errorMessage(error, ExceptionPrefix::firstOccurrence);
    }
    // Stands after the try block so that the busy flag falls after a caught failure as well as
    // after a success.
    isUpdating.set(false);
    co_return failure;
}

} // namespace velmora
