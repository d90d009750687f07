/*
 * Draws a checkable button as a track with a round knob and lets QAbstractButton do the toggling.
 * The constants fix the track's geometry, and sizeHint and paintEvent both build on them, so a
 * change to one must be matched in the other. Each paint reads the checked, enabled and focus
 * state afresh; the accent is the only state kept here.
 */
#include "platform/ui/switch.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace velmora::ui {

namespace {

constexpr int kTrackWidth = 44;
constexpr int kHeight = 28;
constexpr int kTextGap = 10;

} // namespace

Switch::Switch(const QString& text, QWidget* parent, QColor accent)
    : QAbstractButton(parent)
    , m_accent(accent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Switch::setAccent(const QColor& accent) {
    m_accent = accent;
    // Only the colour changes, never the size, so a repaint is enough and no new layout is
    // requested.
    update();
}

QSize Switch::sizeHint() const {
    int width = kTrackWidth + 4;
    if (!text().isEmpty()) {
        // With text the width is 44 + 4 + 10 plus the text's advance. paintEvent starts the text
        // at 44 + 10 = 54, which leaves 4 pixels to spare on the right.
        width += kTextGap + fontMetrics().horizontalAdvance(text());
    }
    return {width, std::max(kHeight, fontMetrics().height() + 6)};
}

bool Switch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF track(2, (height() - 16) / 2.0, kTrackWidth - 4, 16);
    const qreal radius = track.height() / 2;
    QColor trackColor = m_accent;
    trackColor.setAlpha(110);
    if (!isEnabled()) {
        trackColor = QColor(0xE0, 0xE0, 0xE0);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? trackColor : QColor(0xBD, 0xBD, 0xBD));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() + 6;
    // The knob is 16 + 6 = 22 wide and overhangs the track's end by 3. When on, the track ends at
    // 42, so x = 42 - 22 + 3 = 23.
    const qreal x = on ? track.right() - knob + 3 : track.left() - 3;
    const QRectF knobRect(x, track.center().y() - knob / 2, knob, knob);
    painter.setBrush(on && isEnabled() ? m_accent : QColor(0xFA, 0xFA, 0xFA));
    painter.setPen(QPen(QColor(0, 0, 0, 50), 1));
    painter.drawEllipse(knobRect);
    if (hasFocus()) {
        painter.setPen(Qt::NoPen);
        QColor halo = m_accent;
        halo.setAlpha(40);
        painter.setBrush(halo);
        painter.drawEllipse(knobRect.adjusted(-4, -4, 4, 4));
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.setFont(font());
        const QRect textRect(kTrackWidth + kTextGap, 0, width() - kTrackWidth - kTextGap, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
}

} // namespace velmora::ui
