#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace velmora::ui {

// A circular progress spinner (an arc turning while visible).
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget* parent = nullptr, QColor color = QColor(0xF5, 0x7C, 0x35),
                     int diameter = 36);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    int m_diameter;
    int m_angle = 0;
    QTimer* m_timer;
};

// A layer over a widget (its parent) with a centred spinner that swallows input while busy.
// Follows the parent's size.
class BusyOverlay : public QWidget {
    Q_OBJECT

public:
    explicit BusyOverlay(QWidget* covered, QColor background = QColor(255, 255, 255, 160),
                         QColor spinnerColor = QColor(0xF5, 0x7C, 0x35));
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    Spinner* spinner() const { return m_spinner; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    Spinner* m_spinner;
    bool m_busy = false;
};

} // namespace velmora::ui
