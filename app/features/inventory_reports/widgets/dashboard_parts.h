#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QGridLayout;

namespace velmora::inventory {

// The dashboard's summary cards: four columns when wider than 600 logical pixels, else two;
// each card 1.4 times as wide as high.
class DashboardSummaryGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideAbove = 600;
    static int columnsFor(int width) { return width > kWideAbove ? 4 : 2; }

    explicit DashboardSummaryGrid(QList<QWidget*> cards, QWidget* parent = nullptr);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QList<QWidget*> m_cards;
    QGridLayout* m_grid;
    int m_columns = 0;
};

// A horizontal bar filled to a share of its width.
class DashboardBar : public QWidget {
    Q_OBJECT

public:
    // value / max(first, second, 1), held between 0 and 1.
    static double fillFor(double value, double first, double second);

    DashboardBar(double fill, const QColor& color, QWidget* parent = nullptr);
    double fill() const { return m_fill; }
    QSize sizeHint() const override { return {200, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fill;
    QColor m_color;
};

} // namespace velmora::inventory
