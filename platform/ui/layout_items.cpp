/*
 * Empties layouts from the front, and switches off a chain of nested layouts for an object's
 * lifetime.
 */
#include "platform/ui/layout_items.h"

#include <QLayout>
#include <QWidget>

namespace velmora::ui {

void deleteLayoutItems(QLayout* layout, int keep) {
    while (layout->count() > keep) {
        QLayoutItem* item = layout->takeAt(0);
        // A layout item does not own its widget, so both are deleted; for a spacer widget() is
        // null and the delete does nothing.
        delete item->widget();
        delete item;
    }
}

LayoutPause::LayoutPause(QWidget* widget)
    : m_inner(widget ? widget->layout() : nullptr) {
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // Only layouts switched off here are recorded, so one that was already off stays off
        // afterwards.
        if (QLayout* layout = w->layout(); layout && layout->isEnabled()) {
            layout->setEnabled(false);
            m_paused.append(layout);
        }
    }
}

LayoutPause::~LayoutPause() {
    for (const QPointer<QLayout>& layout : m_paused) {
        if (layout) {
            layout->setEnabled(true);
        }
    }
    if (m_inner) {
        m_inner->invalidate();
    }
}

} // namespace velmora::ui
