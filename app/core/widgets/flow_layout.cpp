/*
 * Places items line by line at their preferred sizes, without ever giving one more width than the
 * area has. Measuring and placing share one routine, arrange, so the height promised by
 * heightForWidth matches what setGeometry later uses.
 */
#include "app/core/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace velmora {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing < 0 ? spacing : lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt returns null once the list is empty, which ends the loop. The layout owns its items,
    // while the widgets in them belong to their parent.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int FlowLayout::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return m_items.value(index, nullptr);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        // Wrapping can put each item on its own line, so the widest single item sets the minimum
        // width.
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line where there is room.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        const int width = std::min(hint.width(), std::max(area.width(), 1));
        // right() is x + width - 1, hence the + 1. In a 100 px area with spacing 6, items of 40
        // and 50 end at 96 and share a line; a third starting at 102 wraps. The first test keeps a
        // line from staying empty.
        if (x > area.x() && x + width > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
        }
        x += width + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // y began below the top margin, so subtracting rect.y() leaves that margin in the height.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace velmora
