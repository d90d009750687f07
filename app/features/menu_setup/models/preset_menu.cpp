/*
 * Turns the built-in menu texts into categories and items and finds presets by id. The text is
 * split into lines, where a heading opens a category and each later line is parsed into an item of
 * the latest one. The parsed presets are kept in one static list, which is why callers can hold
 * plain pointers into it.
 */
#include "app/features/menu_setup/models/preset_menu.h"

#include <QStringList>

namespace velmora {

namespace detail {
// The presets' menus in text form (preset_menu_data.cpp).
extern const char* const kBrisoletMenuText;
extern const char* const kTavorineMenuText;
extern const char* const kOmbrisaMenuText;
extern const char* const kBrisoletFernhillMenuText;
} // namespace detail

int PresetMenu::itemCount() const {
    int count = 0;
    for (const auto& category : categories) {
        count += static_cast<int>(category.items.size());
    }
    return count;
}

namespace {

// Text that is not a number gives 0.0 without an error; a currency sign or a thousands comma has
// that effect.
double parsePrice(const QString& text) {
    return text.trimmed().toDouble();
}

// "Tomato Soup = 70/120" gives the name Tomato Soup, half 70 and full 120. Without an equals sign
// the whole line is the name and no price is set.
PresetItem parseItem(const QString& line) {
    PresetItem item;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        item.name = line.trimmed();
        return item;
    }
    item.name = line.left(equals).trimmed();
    QString prices = line.mid(equals + 1);
    // The part after the bar is cut off first, so a colon or slash in it cannot change which price
    // form is chosen.
    if (const qsizetype bar = prices.indexOf(QLatin1Char('|')); bar >= 0) {
        item.includes = prices.mid(bar + 1).trimmed();
        prices = prices.left(bar);
    }
    prices = prices.trimmed();
    if (prices.contains(QLatin1Char(':'))) {
        for (const auto& part : prices.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The last colon separates the price, so a label may itself contain one.
            const qsizetype colon = part.lastIndexOf(QLatin1Char(':'));
            item.variants.append({part.left(colon).trimmed(), parsePrice(part.mid(colon + 1))});
        }
    } else if (prices.contains(QLatin1Char('/'))) {
        const auto halves = prices.split(QLatin1Char('/'));
        // value() gives an empty string for a missing half, which then reads as 0.
        item.halfPrice = parsePrice(halves.value(0));
        item.fullPrice = parsePrice(halves.value(1));
    } else if (!prices.isEmpty()) {
        item.price = parsePrice(prices);
    }
    return item;
}

PresetMenu makePreset(const char* id, const char* title, const char* subtitle, const char* text) {
    return PresetMenu{QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(subtitle),
                      parsePresetMenuText(QString::fromUtf8(text))};
}

} // namespace

QList<PresetCategory> parsePresetMenuText(const QString& text) {
    QList<PresetCategory> categories;
    for (const auto& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(QLatin1String("##"))) {
            categories.append({line.mid(2).trimmed(), {}});
            continue;
        }
        // Items before the first heading have no category and are dropped.
        if (categories.isEmpty()) {
            continue;
        }
        categories.last().items.append(parseItem(line));
    }
    return categories;
}

const QList<PresetMenu>& presetMenus() {
    // Built and parsed on the first call, then reused unchanged, so the addresses handed out by
    // presetMenuById() stay valid.
    static const QList<PresetMenu> presets{
        makePreset("brisolet", "Brisolet Menu", "Brisolet Restaurant, Marlowgate",
                   detail::kBrisoletMenuText),
        makePreset("tavorine", "Tavorine Menu", "Tavorine full menu", detail::kTavorineMenuText),
        makePreset("ombrisa", "Ombrisa Restaurant Menu", "Ombrisa Restaurant full menu",
                   detail::kOmbrisaMenuText),
        makePreset("brisoletFernhill", "Brisolet Restaurant Menu", "Brisolet Restaurant full menu",
                   detail::kBrisoletFernhillMenuText),
    };
    return presets;
}

const PresetMenu* presetMenuById(const QString& id) {
    for (const auto& preset : presetMenus()) {
        if (preset.id == id) {
            return &preset;
        }
    }
    return nullptr;
}

} // namespace velmora
