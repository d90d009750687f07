#pragma once

#include <QHash>
#include <QLayout>
#include <QList>

#include <functional>

namespace velmora::ui {

// Places its items in columns of equal width, each item below the shortest column so far (the
// first of equal ones), so cards of different heights pack without gaps. Items keep their order
// within a column; hidden items take no room. The column count is fixed, or follows the width the
// layout is given.
//
// Height for width: an item's height is its heightForWidth(column width) when it has one, else its
// size hint's height. Heights, the size hint and the placing are kept until the layout is
// invalidated (an item's updateGeometry() does so), so a board of many items is not measured
// again on every pass of one layout run.
class MasonryLayout : public QLayout {
public:
    explicit MasonryLayout(QWidget* parent = nullptr);
    ~MasonryLayout() override;

    void setColumnCount(int columns); // at least 1
    // The column count for a given width; replaces a fixed count.
    void setColumnCountForWidth(std::function<int(int width)> columnsForWidth);
    int columnCountForWidth(int width) const;
    // The column each item was last placed in (-1 for a hidden one); for tests and tools.
    QList<int> placedColumns() const { return m_placedColumns; }

    // Makes these widgets the layout's items, in this order, invalidating it once: a widget it
    // holds already keeps its item (and the sizes that item remembers), a new one is added as a
    // child of the parent widget, and the items of widgets left out are dropped (the widgets
    // themselves stay as they are).
    void setWidgets(const QList<QWidget*>& widgets);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_columns = 2;
    std::function<int(int)> m_columnsForWidth;
    mutable QList<int> m_placedColumns;
    mutable QHash<int, int> m_heights; // layout width -> height
    mutable QSize m_sizeHint;
    QRect m_applied;        // the rectangle the items were last placed in
    int m_placedWidth = -1; // its width, kept across invalidations
};

} // namespace velmora::ui
