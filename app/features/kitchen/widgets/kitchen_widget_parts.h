#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QScrollArea;

namespace velmora {

// A row whose whole surface reacts to a tap (released inside it).
class KitchenTappableRow : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A frameless vertical scroll area on white over the content (the lists of the kitchen's
// pop-ups and sheets).
QScrollArea* kitchenWhiteScrollArea(QWidget* content, const QString& objectName, QWidget* parent);

} // namespace velmora
