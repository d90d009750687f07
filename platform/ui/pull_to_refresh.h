#pragma once

#include <QObject>

#include <functional>

class QAbstractScrollArea;

namespace velmora::ui {

// Pull-to-refresh for a scroll area: a press while the area is scrolled to its top, dragged down
// by at least `kDistancePx` before the release, calls `onPull`. Owned by the scroll area.
class PullToRefresh : public QObject {
public:
    static constexpr int kDistancePx = 80;

    PullToRefresh(QAbstractScrollArea* area, std::function<void()> onPull);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* m_area;
    QObject* m_viewport;
    std::function<void()> m_onPull;
    int m_startY = -1;
};

} // namespace velmora::ui
