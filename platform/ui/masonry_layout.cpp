/*
 * Lays items out in columns of equal width, putting each into the column that is shortest so far.
 * arrange serves both measuring and placing: heightForWidth calls it without moving anything,
 * setGeometry calls it with the real rectangle. Heights are cached per width, next to the size
 * hint and the last applied rectangle; invalidate drops all three, so every change to the items or
 * the column settings has to end in it.
 */
#include "platform/ui/masonry_layout.h"

#include <QWidget>

#include <algorithm>

namespace velmora::ui {

MasonryLayout::MasonryLayout(QWidget* parent)
    : QLayout(parent) {
    setSpacing(12);
}

MasonryLayout::~MasonryLayout() {
    // takeAt returns null once the list is empty, which ends the loop. Only the items are deleted;
    // the widgets belong to their parent.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void MasonryLayout::setColumnCount(int columns) {
    m_columns = std::max(1, columns);
    // A width function would win over the fixed count in columnCountForWidth, so it is dropped
    // here.
    m_columnsForWidth = nullptr;
    invalidate();
}

void MasonryLayout::setColumnCountForWidth(std::function<int(int)> columnsForWidth) {
    m_columnsForWidth = std::move(columnsForWidth);
    invalidate();
}

int MasonryLayout::columnCountForWidth(int width) const {
    return std::max(1, m_columnsForWidth ? m_columnsForWidth(width) : m_columns);
}

// Makes the items match `widgets` in order and reuses those already held. Going from A, B, C to C,
// A, D moves the items of C and A, creates one for D and deletes B's item, though not B's widget.
// Null entries are skipped.
void MasonryLayout::setWidgets(const QList<QWidget*>& widgets) {
    QHash<QWidget*, QLayoutItem*> held;
    QList<QLayoutItem*> others;
    for (QLayoutItem* item : std::as_const(m_items)) {
        if (QWidget* widget = item->widget(); widget && !held.contains(widget)) {
            held.insert(widget, item);
        } else {
            others.append(item);
        }
    }
    QList<QLayoutItem*> items;
    items.reserve(widgets.size());
    for (QWidget* widget : widgets) {
        // take removes the match from `held`, so what is left there after the loop is what the new
        // list no longer contains.
        if (QLayoutItem* item = held.take(widget)) {
            items.append(item);
        } else if (widget) {
            addChildWidget(widget);
            items.append(new QWidgetItemV2(widget));
        }
    }
    qDeleteAll(held);
    qDeleteAll(others);
    m_items = std::move(items);
    invalidate();
}

void MasonryLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int MasonryLayout::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* MasonryLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* MasonryLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations MasonryLayout::expandingDirections() const {
    return Qt::Horizontal;
}

bool MasonryLayout::hasHeightForWidth() const {
    return true;
}

void MasonryLayout::invalidate() {
    m_heights.clear();
    m_sizeHint = QSize();
    m_applied = QRect();
    QLayout::invalidate();
}

int MasonryLayout::heightForWidth(int width) const {
    if (const auto found = m_heights.constFind(width); found != m_heights.cend()) {
        return *found;
    }
    const int height = arrange(QRect(0, 0, width, 0), false);
    m_heights.insert(width, height);
    return height;
}

QSize MasonryLayout::sizeHint() const {
    if (m_sizeHint.isValid()) {
        return m_sizeHint;
    }
    const QMargins m = contentsMargins();
    int widest = 0;
    for (QLayoutItem* item : m_items) {
        widest = std::max(widest, item->sizeHint().width());
    }
    // The count is asked for at a width without gaps: with a widest item of 200 and m_columns 3
    // that is 600, and an answer of 3 at spacing 12 gives 624 plus margins.
    const int columns = columnCountForWidth(widest * m_columns);
    const int width = widest * columns + spacing() * (columns - 1) + m.left() + m.right();
    // The height at the width the board is placed at, which is known already, rather than the
    // board measured again at a width it is never shown at.
    m_sizeHint = QSize(width, heightForWidth(m_placedWidth > 0 ? m_placedWidth : width));
    return m_sizeHint;
}

QSize MasonryLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    int widest = 0;
    for (QLayoutItem* item : m_items) {
        widest = std::max(widest, item->minimumSize().width());
    }
    // The height holds only the margins, since the real one depends on the width and comes from
    // heightForWidth.
    return {widest + m.left() + m.right(), m.top() + m.bottom()};
}

void MasonryLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // invalidate resets m_applied, so a changed board is placed again even when its rectangle is
    // the same.
    if (rect == m_applied) {
        return;
    }
    m_applied = rect;
    m_placedWidth = rect.width();
    m_heights.insert(rect.width(), arrange(rect, true));
}

int MasonryLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = std::max(0, spacing());
    const int columns = columnCountForWidth(rect.width());
    // An area of 624 with three columns and a gap of 12 gives (624 - 24) / 3 = 200; the lower
    // bound of 1 keeps the width positive when the gaps use up the area.
    const int columnWidth = std::max(1, (area.width() - gap * (columns - 1)) / columns);
    QList<int> bottoms(columns, 0);
    if (apply) {
        m_placedColumns.clear();
    }
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            if (apply) {
                // The -1 keeps m_placedColumns in step with m_items, index for index.
                m_placedColumns.append(-1);
            }
            continue;
        }
        // min_element returns the first of equal values, so ties go to the left. With three
        // columns, a gap of 12 and heights 100, 50 and 80, the bottoms are 112, 62 and 92, and a
        // fourth item goes into the second column at 62.
        const int column =
            static_cast<int>(std::min_element(bottoms.begin(), bottoms.end()) - bottoms.begin());
        const int height = item->hasHeightForWidth() ? item->heightForWidth(columnWidth)
                                                     : item->sizeHint().height();
        if (apply) {
            item->setGeometry(QRect(area.left() + column * (columnWidth + gap),
                                    area.top() + bottoms[column], columnWidth, height));
        }
        bottoms[column] += height + gap;
        if (apply) {
            m_placedColumns.append(column);
        }
    }
    const int tallest = *std::max_element(bottoms.begin(), bottoms.end());
    // Each bottom includes a gap after its last item, so one is taken off: 112 becomes 100.
    // Without visible items the result would be negative, hence the 0.
    return m.top() + m.bottom() + std::max(0, tallest - gap);
}

} // namespace velmora::ui
