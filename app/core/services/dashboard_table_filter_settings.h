#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

namespace velmora {

// The dashboard's stored order filter and the narrow layout's grid switch (per device). A store
// that cannot be written raises AppError.
class DashboardTableFilterSettings {
public:
    static constexpr auto kSelectionKey = "dashboard_table_filter_selection";
    static constexpr auto kMobileGridLayoutKey = "dashboard_mobile_grid_layout";

    // The stored order names; empty when none are stored.
    [[nodiscard]] static QCoro::Task<QSet<QString>> loadSelection();
    // An empty set removes the key; otherwise the names are stored sorted.
    [[nodiscard]] static QCoro::Task<void> saveSelection(QSet<QString> selection);
    // True when missing.
    [[nodiscard]] static QCoro::Task<bool> loadMobileGridLayout();
    [[nodiscard]] static QCoro::Task<void> saveMobileGridLayout(bool value);
};

} // namespace velmora
