#pragma once

#include "platform/ui/service_registry.h" // RouteId

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QAbstractButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace velmora::ui {

struct BottomSheetOptions {
    // The route's name (for tests and the navigator's stack).
    QString name = QStringLiteral("bottomSheet");
    // The bold heading beside the close button; none when empty.
    QString title;
    bool closeButton = true;
    // A tap on the dimmed area above the sheet closes it.
    bool dismissOnTapOutside = true;
    bool closeOnEscape = true;
    // The panel takes at least this share of the window's height (when it fits), and at most
    // maxHeightFraction.
    double minHeightFraction = 0.0;
    // The sheet is at most this wide, centred at the bottom edge, and at most this share of the
    // window's height; taller content scrolls.
    int maxWidth = 640;
    double maxHeightFraction = 0.9;
    // The panel can be dragged by its handle or heading between minHeightFraction and
    // maxHeightFraction; it keeps the height it is let go at. It opens at
    // initialHeightFraction of the window's height (its content's height when 0).
    bool draggable = false;
    double initialHeightFraction = 0.0;
};

// A panel that rises from the bottom edge over a dimmed window: an optional heading with a close
// button, the content in a scroll area, and an optional footer that stays in view under it. It is
// shown as a dialog route that fills the host (NavigatorHost::kDialogFillsHost); Escape, the close
// button and a tap outside (where the options allow) close it with an empty result.
class BottomSheet : public QWidget {
    Q_OBJECT

public:
    explicit BottomSheet(QWidget* content, BottomSheetOptions options = {},
                         QWidget* parent = nullptr);

    // The enclosing sheet of a widget inside one, or nullptr.
    static BottomSheet* of(QWidget* inside);

    // Replaces the scrolled content.
    void setContent(QWidget* content);
    // A part between the heading and the scrolled content that stays in view (a summary line).
    void setHeader(QWidget* header);
    // A part under the scrolled content that stays in view (a sheet's action buttons).
    void setFooter(QWidget* footer);
    // Closes the sheet's route with the result (empty: dismissed). Without a route (a sheet
    // shown on its own) it only emits closeRequested().
    void finish(const QVariant& result = {});

    QWidget* content() const { return m_content; }
    QFrame* panel() const { return m_panel; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QAbstractButton* closeButton() const { return m_close; }
    const BottomSheetOptions& options() const { return m_options; }
    // The panel's place once it has risen.
    QRect panelRect() const;

signals:
    // Escape, the close button or an allowed tap outside; finish() follows.
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismiss();
    void placePanel();
    // The panel's height bounds in the window as it is now.
    int leastHeight() const;
    int mostHeight() const;

    BottomSheetOptions m_options;
    RouteId m_route = 0;
    QFrame* m_panel;
    QVBoxLayout* m_panelLayout;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    QAbstractButton* m_close = nullptr;
    QLabel* m_title = nullptr;
    QVariantAnimation* m_rise = nullptr;
    bool m_risen = false;
    // The dragged (or initial) share of the window's height; negative: the content's height.
    double m_heightFraction = -1.0;
    // While the panel is dragged: the distance from the pointer to the panel's top edge.
    std::optional<int> m_dragGrab;
};

// Pushes a bottom sheet on the root navigator and lets fill() give it its content (and header
// or footer) while the sheet's route is in front; completes with the result given to
// BottomSheet::finish() or Navigator::back(), or an empty QVariant when it is dismissed.
QCoro::Task<QVariant> showBottomSheet(std::function<void(BottomSheet*)> fill,
                                      BottomSheetOptions options = {});

} // namespace velmora::ui
