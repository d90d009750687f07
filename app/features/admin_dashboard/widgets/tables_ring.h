#pragma once

#include <QWidget>

namespace velmora {

// The share of reserved tables as a ring, its percentage and "in use" in the middle.
class TablesRing : public QWidget {
    Q_OBJECT

public:
    explicit TablesRing(QWidget* parent = nullptr);

    // ratio in [0, 1]; percent is the figure written in the middle.
    void setShare(double ratio, int percent);
    int percent() const { return m_percent; }
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_ratio = 0;
    int m_percent = 0;
};

} // namespace velmora
