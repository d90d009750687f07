#pragma once

#include <QLabel>

namespace velmora::ui {

// A one-line label that shows as much of its text as fits and ends it with "…" when it does
// not; `fullText` keeps the whole text, which is also the tooltip while it is cut.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString m_fullText;
};

} // namespace velmora::ui
