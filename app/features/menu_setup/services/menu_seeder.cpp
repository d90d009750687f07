/*
 * Imports a preset menu over the stored one: old categories and items are removed, the preset's
 * are written in list order, and the menu revision is raised after the last write. The steps are
 * separate writes, each awaited before the next, so a failure midway leaves a partly changed menu.
 * In that case the error is held while one more raise is tried, and is then thrown on to the
 * caller. A separate function turns one preset item into the fields to store.
 */
#include "app/features/menu_setup/services/menu_seeder.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/docstore.h"

#include <exception>

namespace velmora {

using docstore::FieldValue;
using docstore::Map;
using docstore::Source;

Map presetItemPayload(const PresetItem& item, int position) {
    Map data{{QStringLiteral("name"), item.name},
             {QStringLiteral("sortOrder"), position},
             {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}};
    const QString includes = item.includes.trimmed();
    if (!includes.isEmpty()) {
        data.insert(QStringLiteral("includes"), includes);
    }
    docstore::Array variants;
    // Variants without a label are dropped. When none is left the item falls through to its other
    // price forms: price 50 with one unlabelled variant at 70 is stored as price 50 and no
    // variants.
    for (const auto& variant : item.variants) {
        if (variant.label.isEmpty()) {
            continue;
        }
        variants.append(
            Map{{QStringLiteral("label"), variant.label},
                {QStringLiteral("price"), variant.price},
                {QStringLiteral("name"), QStringLiteral("%1 (%2)").arg(item.name, variant.label)}});
    }
    if (!variants.isEmpty()) {
        data.insert(QStringLiteral("variants"), variants);
        // The first variant that was kept gives the item's price: unlabelled 10 and "Fried" 110
        // give 110.
        data.insert(QStringLiteral("price"), variants.first()[QStringLiteral("price")]);
        return data;
    }
    // Both prices must be present; a lone half or full price is ignored and the plain price, or 0,
    // is stored. Presence counts here, not the value, so a price of 0 is still set.
    if (item.halfPrice && item.fullPrice) {
        data.insert(QStringLiteral("halfPrice"), *item.halfPrice);
        data.insert(QStringLiteral("fullPrice"), *item.fullPrice);
        data.insert(QStringLiteral("price"), *item.halfPrice);
        return data;
    }
    data.insert(QStringLiteral("price"), item.price.value_or(0.0));
    return data;
}

// The arguments are taken by value, so they stay alive in the coroutine across each co_await.
QCoro::Task<void> MenuSeeder::run(PresetMenu preset, Progress progress) {
    // Both callbacks may be left empty; calling an empty std::function throws, which would end the
    // import.
    auto log = [&progress](const QString& line) {
        if (progress.log) {
            progress.log(line);
        }
    };
    auto counters = [&progress](int categories, int items) {
        if (progress.counters) {
            progress.counters(categories, items);
        }
    };
    // Every path is taken once, so the whole run stays in the restaurant it started in.
    const auto menus = FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus));
    const auto meta = MenuRevision::metaRef();
    std::exception_ptr failure;
    try {
        log(QStringLiteral("Deleting existing menu..."));
        const auto existing = co_await menus.get(Source::server);
        int cleared = 0;
        for (const auto& category : existing.docs()) {
            // The revision document lies among the categories. It has to survive so that the raise
            // goes on from the stored counter, for example from 4 to 5.
            if (MenuRevision::isMetaDoc(category.id())) {
                continue;
            }
            const auto items = co_await category.reference()
                                   .collection(QStringLiteral("items"))
                                   .get(Source::server);
            // Items go before their category: if the category went first and a later step failed,
            // its items would stay under a category that the next run no longer lists.
            for (const auto& item : items.docs()) {
                co_await item.reference().remove();
            }
            co_await category.reference().remove();
            ++cleared;
        }
        log(QStringLiteral("Cleared %1 old categories.").arg(cleared));

        int categoryCount = 0;
        int itemCount = 0;
        // The index is stored as sortOrder, so the menu keeps the preset's order, counted from 0.
        for (int i = 0; i < preset.categories.size(); ++i) {
            const auto& category = preset.categories[i];
            log(QStringLiteral("[%1] %2").arg(i).arg(category.category));
            Map categoryData;
            categoryData.insert(QStringLiteral("name"), category.category);
            categoryData.insert(QStringLiteral("sortOrder"), i);
            categoryData.insert(QStringLiteral("createdAt"), FieldValue::serverTimestamp());
            // The category is written before its items because they are stored under the id it
            // gets here.
            const auto ref = co_await menus.add(categoryData);
            ++categoryCount;
            counters(categoryCount, itemCount);
            const auto items = ref.collection(QStringLiteral("items"));
            for (int j = 0; j < category.items.size(); ++j) {
                // The log line and the count follow the awaited write, so progress shows only
                // items that were stored.
                co_await items.add(presetItemPayload(category.items[j], j));
                log(QStringLiteral("    • %1").arg(category.items[j].name));
                ++itemCount;
                counters(categoryCount, itemCount);
            }
        }
        // Comes after the last item, so a device that fetches on this raise finds the complete
        // menu. Merging keeps the other fields of the document.
        co_await meta.set(MenuRevision::bumpFields(), docstore::SetOptions::merge());
        log(QStringLiteral("Done! %1 categories, %2 items imported from %3.")
                .arg(categoryCount)
                .arg(itemCount)
                .arg(preset.title));
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the error is kept and the raise is
        // awaited further down.
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    // What was deleted or written so far stays; raising the revision makes every device fetch
    // it instead of keeping categories that no longer exist.
    try {
        // Also reached when the raise above was the step that failed, which gives it a second try.
        co_await meta.set(MenuRevision::bumpFields(), docstore::SetOptions::merge());
    } catch (const std::exception& error) {
        // Only logged, so that this error does not take the place of the one that ended the
        // import.
        debugLog(QStringLiteral("MenuSeeder"),
                 QStringLiteral("Could not raise the menu revision: %1")
                     .arg(QString::fromUtf8(error.what())));
    }
    std::rethrow_exception(failure);
}

} // namespace velmora
