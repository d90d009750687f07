#pragma once

#include <QList>
#include <QPointer>

class QLayout;
class QWidget;

namespace velmora::ui {

// Takes the layout's items from the front, deleting each with its widget, until only the last
// `keep` remain (a trailing stretch, for instance).
void deleteLayoutItems(QLayout* layout, int keep = 0);

// While it lives, the layouts of `widget` and of every widget above it are switched off, so
// that putting parts into a shown widget lays out nothing at once: Qt lays out every layout
// above a widget that is shown, once per shown widget, which on a board of many cards means
// placing the whole board again for each new row. When it ends the layouts are on again and
// `widget`'s layout is invalidated; they lay out from the event loop, once. Nothing under
// `widget` may be deleted or reparented while it lives (a switched-off layout keeps the item).
class LayoutPause {
public:
    explicit LayoutPause(QWidget* widget);
    ~LayoutPause();
    LayoutPause(const LayoutPause&) = delete;
    LayoutPause& operator=(const LayoutPause&) = delete;

private:
    QPointer<QLayout> m_inner;
    QList<QPointer<QLayout>> m_paused;
};

} // namespace velmora::ui
