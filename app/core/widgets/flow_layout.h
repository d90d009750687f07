#pragma once

#include <QLayout>
#include <QList>

namespace velmora {

// Lays its items out left to right and wraps them onto new lines when the width runs out (the
// item chips of an activity log card, the words of an order line's name). `spacing` is the room
// between items on a line and between lines; `lineSpacing` overrides the latter when given.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6, int lineSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_lineSpacing;
};

} // namespace velmora
