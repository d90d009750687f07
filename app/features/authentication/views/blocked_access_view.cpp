/*
 * Shows why access is refused, with the restaurant's name if there is one, and offers a way to
 * sign out. The constructor builds a single centred column whose content stays fixed afterwards.
 * The button only starts the shared sign-out flow, which asks for confirmation and runs detached
 * from this view.
 */
#include "app/features/authentication/views/blocked_access_view.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A lock outline, drawn in a light red.
class LockIcon : public QWidget {
public:
    explicit LockIcon(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(88, 88);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(0xEF, 0x9A, 0x9A), 6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0
        // and 180 * 16 = 2880 give the upper half of the ellipse. Its box has its centre at y = 10
        // + 40 / 2 = 30, so the arc ends at (26, 30) and (62, 30), where the two straight lines
        // carry on down to the body at y = 40.
        p.drawArc(QRectF(26, 10, 36, 40), 0, 180 * 16);
        p.drawLine(QPointF(26, 30), QPointF(26, 40));
        p.drawLine(QPointF(62, 30), QPointF(62, 40));
        p.drawRoundedRect(QRectF(16, 40, 56, 40), 8, 8);
        // From here on shapes are filled, for the keyhole; the body above had to be drawn before
        // this to remain an outline. The keyhole sits at x = 44, the middle of both the body (16
        // to 72) and the 88-pixel widget.
        p.setBrush(QColor(0xEF, 0x9A, 0x9A));
        p.drawEllipse(QPointF(44, 58), 3, 3);
        p.drawLine(QPointF(44, 60), QPointF(44, 68));
    }
};

} // namespace

BlockedAccessView::BlockedAccessView(QString message, std::optional<QString> restaurantName,
                                     QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_restaurantName(std::move(restaurantName))
    , m_signOut(new QPushButton(QStringLiteral("Sign Out"), this)) {
    setObjectName(QStringLiteral("BlockedAccessView"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selector below matches the object name, which keeps the background from being applied to the
    // child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("#BlockedAccessView { background: %1; }").arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    layout->addStretch();
    auto* lock = new LockIcon(this);
    layout->addWidget(lock, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Access Restricted"), this);
    title->setObjectName(QStringLiteral("blockedTitle"));
    title->setStyleSheet(MyFont::bold(AppColors::navy, 24).styleSheet());
    layout->addWidget(title, 0, Qt::AlignHCenter);
    // An empty name is treated like a missing one, so no blank row is left between the title and
    // the message.
    if (m_restaurantName && !m_restaurantName->isEmpty()) {
        auto* name = new QLabel(*m_restaurantName, this);
        name->setObjectName(QStringLiteral("blockedRestaurant"));
        name->setStyleSheet(MyFont::semiBold(AppColors::navy, 17).styleSheet());
        layout->addWidget(name, 0, Qt::AlignHCenter);
    }
    auto* text = new QLabel(m_message, this);
    text->setObjectName(QStringLiteral("blockedMessage"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFixedWidth(460);
    // The font has to be set before the height is measured below, because the line breaks depend
    // on it.
    MyFont::regular(15, QColor(0x55, 0x5F, 0x6D)).applyTo(text);
    // An aligned layout item gets its size hint, not its height for the width: give the
    // wrapped lines their room.
    text->setMinimumHeight(text->heightForWidth(460));
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    m_signOut->setCursor(Qt::PointingHandCursor);
    m_signOut->setText(QStringLiteral("Sign Out"));
    m_signOut->setIcon(AppStyle::icon(AppIcon::logout, Qt::white, 20));
    m_signOut->setIconSize(QSize(20, 20));
    m_signOut->setMinimumWidth(180);
    m_signOut->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: "
                       "none; border-radius: 10px; padding: 12px 24px; %2 }")
            .arg(AppColors::accent.name(), MyFont::semiBold(Qt::white, 15).styleSheet()));
    layout->addWidget(m_signOut, 0, Qt::AlignHCenter);
    layout->addStretch();
    // With this view as context, the connection ends when the view is destroyed. The lambda
    // captures nothing, so the detached task holds no pointer to the view, which may be gone
    // before the sign-out has finished.
    connect(m_signOut, &QPushButton::clicked, this, [] {
        runDetached(AuthNavigation::confirmAndSignOut(), QStringLiteral("BlockedAccessView"));
    });
}

} // namespace velmora
