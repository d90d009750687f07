#pragma once

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace velmora::ui {

class Navigator;

// The root widget that shows a navigator's routes: pages in a stack, dialogs over them on a
// dimming barrier, and the message bar layer on top. The application module returns it (or a
// frame around it) as its root widget. Creating one attaches it to the navigator (root() by
// default); the message bar and dialogs then appear inside it.
class NavigatorHost : public QWidget {
    Q_OBJECT

public:
    // A dialog whose widget has this property set to true fills the whole host and draws its own
    // backdrop (a blurred screen, a bottom sheet): its barrier paints nothing, and taps outside
    // its content are the dialog's to handle.
    static constexpr auto kDialogFillsHost = "velmoraDialogFillsHost";

    explicit NavigatorHost(Navigator* navigator = nullptr, QWidget* parent = nullptr);
    ~NavigatorHost() override;

    Navigator& navigator() const { return *m_navigator; }

    // Used by the navigator.
    void addPage(QWidget* page);
    void addDialog(QWidget* dialog, bool barrierDismissible);
    void removeRouteWidget(QWidget* widget);
    void showTopPage(QWidget* page);

    // The layer that message bars are shown in (above pages and dialogs).
    QWidget* messageLayer() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutOverlays();

    Navigator* m_navigator;
    QStackedWidget* m_pages;
    QWidget* m_dialogLayer;
    QWidget* m_messageLayer;
    QList<QPointer<QWidget>> m_dialogs;
};

} // namespace velmora::ui
