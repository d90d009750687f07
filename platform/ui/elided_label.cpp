/*
 * Keeps the full text aside and, through refit, cuts a copy to the current contents width whenever
 * the text, size, font or style changes.
 */
#include "platform/ui/elided_label.h"

#include <QEvent>

namespace velmora::ui {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    m_fullText = text;
    refit();
}

// A minimum width of 0 lets a layout make the label narrower than its text.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        refit();
    }
}

void ElidedLabel::refit() {
    const int room = contentsRect().width();
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(room, 0));
    // setText can trigger a new layout pass, so an unchanged result skips it.
    if (shown != text()) {
        setText(shown);
    }
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

} // namespace velmora::ui
