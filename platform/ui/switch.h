#pragma once

#include <QAbstractButton>
#include <QColor>

namespace velmora::ui {

// An on/off switch: a rounded track with a knob that sits at the end when checked, and its text
// (if any) beside it. Checkable; a click or Space toggles it and emits toggled().
class Switch : public QAbstractButton {
    Q_OBJECT

public:
    explicit Switch(const QString& text = {}, QWidget* parent = nullptr,
                    QColor accent = QColor(0xF5, 0x7C, 0x35));

    void setAccent(const QColor& accent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QColor m_accent;
};

} // namespace velmora::ui
