#pragma once

#include "app/features/menu_setup/models/preset_menu.h"
#include "platform/docstore/value.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace velmora {

// The stored item document of a preset item at position `position` of its category: name,
// sortOrder, createdAt, includes (when not blank) and its price form (variants with their
// line names, half and full price with `price` the half price, or `price`, 0 when it has none).
// No priceType and no inStock.
docstore::Map presetItemPayload(const PresetItem& item, int position);

// Replaces the menu of the restaurant in scope by a preset: deletes every category with all its
// items (the revision document stays), then writes the preset's categories and items one by
// one, and raises the menu revision once.
class MenuSeeder {
public:
    struct Progress {
        std::function<void(const QString&)> log; // each log line, in order
        std::function<void(int categories, int items)> counters;
    };

    // Runs the import. A failure ends it with that error; the revision is raised all the same
    // (when that is still possible) so that other devices drop the menu that was partly deleted
    // and fetch what is stored now.
    [[nodiscard]] static QCoro::Task<void> run(PresetMenu preset, Progress progress);
};

} // namespace velmora
