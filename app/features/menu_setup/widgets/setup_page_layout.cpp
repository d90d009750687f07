/*
 * Builds the common frame of the setup screens and keeps it arranged as the window changes. The
 * constructor assembles the bar, the side panel and the content, which become children of the page
 * and so are deleted with it. Width changes go through applyWidth, which shows or hides the
 * wide-only parts, while placeFab positions the floating button by hand because it is in no
 * layout. The first show event starts an animation that drives both the content's top margin and
 * the veil over it.
 */
#include "app/features/menu_setup/widgets/setup_page_layout.h"

#include "app/features/menu_setup/widgets/setup_page_style.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velmora {

namespace {

// The side panel's gradient with its translucent circles, partly outside its edges.
class SidePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient is painted first and the circles over it, each in the same colour with its own
    // alpha. Positions are taken from the current size, so the decoration follows the panel when
    // it is resized.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, SetupPageStyle::ink);
        gradient.setColorAt(1, SetupPageStyle::panelEnd);
        p.fillRect(rect(), gradient);
        p.setPen(Qt::NoPen);
        auto circle = [&p](QColor color, qreal alpha, QPointF centre, qreal diameter) {
            color.setAlphaF(alpha);
            p.setBrush(color);
            p.drawEllipse(centre, diameter / 2, diameter / 2);
        };
        const qreal w = width();
        const qreal h = height();
        // With a radius of 70 around a point 30 px from the right edge and 40 px from the top,
        // this circle runs 40 px past the right edge and 30 px past the top. The widget's own
        // bounds clip the rest.
        circle(Qt::white, 0.04, QPointF(w - 30, 40), 140);
        circle(Qt::white, 0.04, QPointF(20, h - 60), 100);
        circle(SetupPageStyle::accent, 0.12, QPointF(w - 50, h * 0.55), 80);
        circle(SetupPageStyle::green, 0.12, QPointF(40, h * 0.22), 60);
    }
};

// Covers the content with the page colour at a given strength; lets input through.
class FadeVeil : public QWidget {
public:
    explicit FadeVeil(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Takes 1 for fully covered and 0 for clear. It only stores the value and schedules a repaint;
    // the colour is worked out in paintEvent.
    void setCover(double cover) {
        m_cover = cover;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor color = SetupPageStyle::background;
        // setAlphaF accepts 0 to 1 only, so a value outside that range is brought to the nearer
        // end.
        color.setAlphaF(std::clamp(m_cover, 0.0, 1.0));
        p.fillRect(rect(), color);
    }

private:
    // Starts fully opaque, so the content stays covered until the entrance delivers its first
    // value.
    double m_cover = 1.0;
};

} // namespace

QWidget* SetupPageLayout::appBarAction(const QIcon& icon, const QString& text,
                                       std::function<void()> onPressed) {
    auto* button = new QToolButton;
    button->setIcon(icon);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: none; padding: 6px 10px; %1 }"
                       "QToolButton:hover { background: rgba(255,255,255,30);"
                       " border-radius: 8px; }")
            .arg(MyFont::semiBold(Qt::white, 13).styleSheet()));
    // The callback moves into the connection, which ends with the button. An empty callback is
    // allowed: the click then does nothing.
    QObject::connect(button, &QToolButton::clicked, button, [fn = std::move(onPressed)] {
        if (fn) {
            fn();
        }
    });
    return button;
}

// The title must not be null, as it is styled without a check. Adding the title and the actions to
// the layout makes them children of the bar, so the bar deletes them and they can't be shared with
// another one.
QWidget* SetupPageLayout::appBar(QLabel* title, std::function<void()> onBack,
                                 const QList<QWidget*>& actions) {
    auto* appBar = new QWidget;
    appBar->setObjectName(QStringLiteral("appBar"));
    appBar->setAttribute(Qt::WA_StyledBackground);
    // The selector names the object, so the ink background applies to the bar alone and isn't
    // inherited by the buttons and labels inside it.
    appBar->setStyleSheet(
        QStringLiteral("QWidget#appBar { background: %1; }").arg(SetupPageStyle::ink.name()));
    appBar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(8, 0, 12, 0);
    // The depth is read once, while the bar is being built. Screens opened or closed later neither
    // add nor remove the arrow. When there is no arrow, onBack is simply dropped.
    if (ui::Navigator::root().depth() > 1) {
        auto* back = new QToolButton;
        back->setObjectName(QStringLiteral("backButton"));
        back->setIcon(AppStyle::icon(AppIcon::arrowBack, Qt::white, 24));
        back->setIconSize(QSize(24, 24));
        back->setStyleSheet(
            QStringLiteral("QToolButton { color: white; border: none; font-size: 22px;"
                           " padding: 4px 10px; }"));
        back->setCursor(Qt::PointingHandCursor);
        QObject::connect(back, &QToolButton::clicked, back, [fn = std::move(onBack)] {
            if (fn) {
                fn();
            }
        });
        barLayout->addWidget(back);
    }
    title->setStyleSheet(MyFont::bold(Qt::white, 16).styleSheet());
    barLayout->addSpacing(8);
    barLayout->addWidget(title);
    // The stretch takes up the free width, which pushes the actions to the right edge.
    barLayout->addStretch();
    for (QWidget* action : actions) {
        barLayout->addWidget(action);
    }
    return appBar;
}

// The widgets in options are adopted by the page: the illustration, the body and the actions
// through their layouts, the floating button through setParent. The illustration, the body and the
// button may each be null, and are then left out.
SetupPageLayout::SetupPageLayout(Options options, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("setupPage"));
    // A QWidget subclass doesn't paint a style sheet background by itself; without this attribute
    // the page colour would be missing.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#setupPage { background: %1; }")
                      .arg(SetupPageStyle::background.name()));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_title = new QLabel(options.title);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    auto* appBar = SetupPageLayout::appBar(
        m_title, [] { ui::Navigator::root().maybeBack(); }, options.actions);
    root->addWidget(appBar);

    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    root->addLayout(main, 1);

    m_sidePanel = new SidePanel;
    auto* panelLayout = new QVBoxLayout(m_sidePanel);
    panelLayout->setContentsMargins(40, 32, 40, 40);
    panelLayout->addStretch();
    if (options.illustration) {
        panelLayout->addWidget(options.illustration, 0, Qt::AlignHCenter);
    }
    panelLayout->addStretch();
    auto* panelTitle = new QLabel(options.panelTitle);
    panelTitle->setStyleSheet(MyFont::bold(Qt::white, 28).styleSheet());
    auto* panelSubtitle = new QLabel(options.panelSubtitle);
    panelSubtitle->setStyleSheet(MyFont::regular(14, QColor(255, 255, 255, 179)).styleSheet());
    panelLayout->addWidget(panelTitle);
    panelLayout->addSpacing(10);
    panelLayout->addWidget(panelSubtitle);
    panelLayout->addSpacing(24);
    auto* dots = new QHBoxLayout;
    dots->setSpacing(6);
    dots->addWidget(SetupPageStyle::dot(true));
    dots->addWidget(SetupPageStyle::dot(false));
    dots->addWidget(SetupPageStyle::dot(false));
    dots->addStretch();
    panelLayout->addLayout(dots);
    // The factors 5 and 6 share the width when both parts are visible: at 1100 px the panel gets
    // about 500 and the content about 600, as far as their minimum sizes allow. A hidden panel
    // takes no space, so the content then fills the row.
    main->addWidget(m_sidePanel, 5);

    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(24, 24, 24, 0);
    m_contentLayout->setSpacing(0);
    m_headingBlock = new QWidget;
    auto* headingLayout = new QVBoxLayout(m_headingBlock);
    headingLayout->setContentsMargins(0, 0, 0, 16);
    auto* heading = new QLabel(options.heading);
    heading->setStyleSheet(MyFont::bold(SetupPageStyle::ink, 24).styleSheet());
    auto* subheading = new QLabel(options.subheading);
    subheading->setStyleSheet(MyFont::regular(13, SetupPageStyle::grey600).styleSheet());
    headingLayout->addWidget(heading);
    headingLayout->addWidget(subheading);
    m_contentLayout->addWidget(m_headingBlock);
    if (options.body) {
        m_contentLayout->addWidget(options.body, 1);
    }
    main->addWidget(m_content, 6);

    if (options.floatingActionButton) {
        // The button becomes a direct child of the page and joins no layout, so it floats over the
        // content. Its position therefore has to be renewed through placeFab whenever the page
        // size or the lift changes.
        m_fab = options.floatingActionButton;
        m_fab->setParent(this);
        m_fab->raise();
        // A message bar at the bottom would cover the button: it rises above the bar while one
        // shows.
        m_fabLift = ui::MessageBar::bottomInset();
        ui::MessageBar::watchBottomInset(this, [this](int inset) {
            m_fabLift = inset;
            placeFab();
        });
    }

    // The fade is a layer of the page colour over the content that clears as the content slides
    // into place (a graphics effect on the content would nest with the cards' shadows).
    auto* veil = new FadeVeil(m_content);
    // The veil is a child of the content but not in its layout, so nothing resizes it
    // automatically. The animation handler below sets its geometry again at each step.
    veil->setGeometry(m_content->rect());
    m_entrance = new QVariantAnimation(this);
    m_entrance->setDuration(800);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    m_entrance->setEasingCurve(QEasingCurve::OutCubic);
    // The value is already eased and runs from 0 to 1. At 0.5 with a content height of 600 the
    // slide is 0.5 * 0.12 * 600 = 36, so the top margin is 60 and the veil covers half. Geometry
    // and stacking are renewed too, because the page may be resized while the animation runs.
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this, veil](const QVariant& v) {
        const double t = v.toDouble();
        veil->setGeometry(m_content->rect());
        veil->raise();
        veil->setCover(1.0 - t);
        const int slide = static_cast<int>((1.0 - t) * 0.12 * m_content->height());
        m_contentLayout->setContentsMargins(24, 24 + slide, 24, 0);
    });
    // Hiding the veil ends its painting over the content, and the margins return to their resting
    // values, the same as those set when the layout was made.
    connect(m_entrance, &QVariantAnimation::finished, this, [this, veil] {
        veil->hide();
        m_contentLayout->setContentsMargins(24, 24, 24, 0);
    });

    // Settles the wide or narrow form before the first resize event, so that isWideLayout() and
    // the visibility of the parts agree from the start.
    applyWidth(width());
}

// The comparison is strict: 700 gives the narrow form and 701 the wide one. The panel and the
// heading block switch together with the flag.
void SetupPageLayout::applyWidth(int width) {
    m_wide = width > kWideLayoutMinWidth;
    m_sidePanel->setVisible(m_wide);
    m_headingBlock->setVisible(m_wide);
}

// Puts the button 16 px from the right and bottom edges, higher by the current lift. On a page of
// 1000 x 700 a button of 140 x 48 goes to (844, 636); with a lift of 60 its top is at 576. Without
// a button this does nothing.
void SetupPageLayout::placeFab() {
    if (!m_fab) {
        return;
    }
    // The size has to be settled first, as the position is calculated from the button's width and
    // height.
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16 - m_fabLift);
    m_fab->raise();
}

void SetupPageLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width comes from the event, and the button is placed after the visibility of the parts
    // has been updated.
    applyWidth(event->size().width());
    placeFab();
}

void SetupPageLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeFab();
    // A page can be hidden and shown again many times. The flag limits the entrance to the first
    // time, while the button is placed at every show.
    if (!m_entranceStarted) {
        m_entranceStarted = true;
        m_entrance->start();
    }
}

} // namespace velmora
