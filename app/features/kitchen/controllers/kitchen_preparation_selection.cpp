/*
 * Keeps the lines chosen in the preparation view, by line key, and serves them in one go.
 * setGroups supplies the lines on show and drops chosen ones that are gone or served, while a new
 * identity clears the choice. During a serve, m_isServing blocks taps, cancelling and a second
 * serve, so the selection can only shrink until the result is in. Listeners redraw on changed().
 */
#include "app/features/kitchen/controllers/kitchen_preparation_selection.h"

#include "app/features/kitchen/controllers/kitchen_serve_report.h"

namespace velmora {

KitchenPreparationSelection::KitchenPreparationSelection(QObject* parent)
    : QObject(parent) {}

KitchenPreparationSelection::~KitchenPreparationSelection() = default;

void KitchenPreparationSelection::setGroups(const QList<KitchenPreparationItemGroup>& groups) {
    m_groups = groups;
    // Nothing chosen: nothing can have gone.
    if (m_selected.isEmpty()) {
        // While a serve runs, the selecting state is left alone; serveSelected settles it when the
        // result arrives.
        if (!m_isServing) {
            m_isSelecting = false;
        }
        return;
    }
    QSet<QString> shown;
    for (const auto& group : m_groups) {
        for (const auto& line : group.lines) {
            if (!line.isServed) {
                shown.insert(line.lineKey());
            }
        }
    }
    const qsizetype before = m_selected.size();
    m_selected.intersect(shown);
    if (m_selected.isEmpty() && !m_isServing) {
        m_isSelecting = false;
    }
    // Intersecting can only remove keys, so an equal size means the same selection and needs no
    // redraw.
    if (m_selected.size() != before) {
        emit changed();
    }
}

void KitchenPreparationSelection::setIdentity(const QString& identity) {
    if (identity == m_identity) {
        return;
    }
    m_identity = identity;
    // During a serve the new identity is stored, but the selection stays, because serveSelected
    // still reads it afterwards.
    if (!m_isServing && (m_isSelecting || !m_selected.isEmpty())) {
        m_selected.clear();
        m_isSelecting = false;
        emit changed();
    }
}

bool KitchenPreparationSelection::isSelected(const KitchenPreparationTableLine& line) const {
    return m_selected.contains(line.lineKey());
}

// The first tap starts a selection with just that line; later taps add or remove lines. Removing
// the last one ends selecting.
void KitchenPreparationSelection::onLineTap(const KitchenPreparationTableLine& line) {
    if (line.isServed || m_isServing) {
        return;
    }
    const QString key = line.lineKey();
    if (!m_isSelecting) {
        m_isSelecting = true;
        m_selected = {key};
    } else if (m_selected.contains(key)) {
        m_selected.remove(key);
        m_isSelecting = !m_selected.isEmpty();
    } else {
        m_selected.insert(key);
    }
    emit changed();
}

void KitchenPreparationSelection::cancelSelection() {
    if (m_isServing) {
        return;
    }
    m_isSelecting = false;
    m_selected.clear();
    emit changed();
}

QCoro::Task<void> KitchenPreparationSelection::serveSelected() {
    if (m_selected.isEmpty() || m_isServing) {
        co_return;
    }
    // Keys and documents are collected before the wait, because setGroups may replace the groups
    // while the serve runs.
    QList<TableItemKey> keys;
    QHash<QString, QString> docOfLine;
    for (const auto& group : m_groups) {
        for (const auto& line : group.lines) {
            if (m_selected.contains(line.lineKey())) {
                keys.append(line.itemKeys);
                docOfLine.insert(line.lineKey(), line.docId);
            }
        }
    }
    if (keys.isEmpty()) {
        co_return;
    }
    // Set before the coroutine suspends, so a second call returns at the first check.
    m_isServing = true;
    emit changed();
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    auto serve = tryServeKitchenLines(keys);
    const KitchenServeResult result = co_await std::move(serve);
    // The object may be destroyed during the wait; no member may be touched after that.
    if (!alive) {
        co_return;
    }
    m_isServing = false;
    reportKitchenServe(result);
    // If nothing was served, the whole selection stays and can be tried again.
    if (result.outcome && result.outcome->anyServed()) {
        // The lines of orders that were written leave the selection; those of orders that
        // changed since they were shown stay selected.
        QSet<QString> kept;
        // With one line chosen from d1 and one from d2, and only d1 written, the d2 line remains
        // and selecting goes on.
        for (const QString& key : std::as_const(m_selected)) {
            if (docOfLine.contains(key) &&
                !result.outcome->servedDocIds.contains(docOfLine.value(key))) {
                kept.insert(key);
            }
        }
        m_selected = kept;
        m_isSelecting = !kept.isEmpty();
    }
    // Sent after a failed serve too, since the serving state has ended either way.
    emit changed();
}

} // namespace velmora
