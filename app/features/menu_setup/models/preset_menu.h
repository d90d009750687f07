#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One portion or size of a preset item.
struct PresetVariant {
    QString label;
    double price = 0.0;
};

// One dish of a preset menu, with at most one price form: a single price, a half and a full
// price, or variants. An item may have none (a name only).
struct PresetItem {
    QString name;
    std::optional<double> price;
    std::optional<double> halfPrice;
    std::optional<double> fullPrice;
    QList<PresetVariant> variants;
    QString includes; // what a combo or platter contains
};

struct PresetCategory {
    QString category;
    QList<PresetItem> items;
};

// A built-in menu that the seeder can import in place of a restaurant's menu.
struct PresetMenu {
    QString id;
    QString title;
    QString subtitle;
    QList<PresetCategory> categories;

    int itemCount() const;
};

// The built-in presets, in the order the picker lists them.
const QList<PresetMenu>& presetMenus();
// The preset with that id, or none.
const PresetMenu* presetMenuById(const QString& id);

// Reads a preset's menu from its text form: "## Category" starts a category; each further line
// is an item, "Name" alone, or "Name = <price>", "Name = <half>/<full>" or
// "Name = <label>:<price>; <label>:<price>...", optionally followed by " | <includes>".
QList<PresetCategory> parsePresetMenuText(const QString& text);

} // namespace velmora
