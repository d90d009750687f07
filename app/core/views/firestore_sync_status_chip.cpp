/*
 * Binds a label and a spinner to one channel of the sync service and redraws them from the states
 * it reports. The constructor builds the row first and binds last, because the binding calls
 * render at once. Without a registered service the chip stays hidden and nothing is bound.
 */
#include "app/core/views/firestore_sync_status_chip.h"

#include "app/styles/my_font.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

FirestoreSyncStatusChip::FirestoreSyncStatusChip(FirestoreSyncChannel channel, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_spinner(new ui::Spinner(this, Qt::white, 12)) {
    setObjectName(QStringLiteral("syncStatusChip"));
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(6);
    layout->addWidget(m_spinner);
    layout->addWidget(m_label);
    auto* service = ui::Registry::tryFind<FirestoreSyncStatusService>();
    if (!service) {
        hide();
        return;
    }
    service->stateOf(channel).bind(
        this, [this](FirestoreSyncState state) { render(state); },
        ui::Observable<FirestoreSyncState>::Initial::callNow);
}

QString FirestoreSyncStatusChip::text() const {
    // isHidden ignores the ancestors, so the text can be read before the surrounding page is
    // shown.
    return isHidden() ? QString() : m_label->text();
}

void FirestoreSyncStatusChip::render(FirestoreSyncState state) {
    if (state == FirestoreSyncState::live) {
        hide();
        return;
    }
    const bool reconnecting = state == FirestoreSyncState::reconnecting;
    QColor color = reconnecting ? QColor(0xFF, 0xC1, 0x07) : QColor(255, 255, 255, 178);
    m_label->setText(reconnecting ? QStringLiteral("Reconnecting\u2026")
                                  : QStringLiteral("Connecting\u2026"));
    const QString fontCss = MyFont::semiBold(color, 11).styleSheet();
    m_label->setStyleSheet(fontCss + QStringLiteral("; background: transparent;"));
    m_spinner->setColor(reconnecting ? color : Qt::white);
    // The amber is opaque, so its border is thinned to alpha 178 here; the connecting white
    // already has that value.
    QColor border = color;
    border.setAlpha(178);
    // The selector must match the object name set in the constructor; it keeps the pill's border
    // off the label inside.
    setStyleSheet(QStringLiteral("#syncStatusChip { background: rgba(255,255,255,31); border: 1px "
                                 "solid rgba(%1,%2,%3,%4); border-radius: 11px; }")
                      .arg(border.red())
                      .arg(border.green())
                      .arg(border.blue())
                      .arg(border.alpha()));
    show();
}

} // namespace velmora
