/*
 * Plugs the kitchen into the order lines and the shell by handing them callbacks: one makes the
 * pending badge, another makes the kitchen page, a third tells that page when it is active.
 */
#include "app/features/kitchen/bindings/kitchen_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/kitchen/views/kitchen_display_controls.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"
#include "app/features/kitchen/widgets/kitchen_cross_table_pending_sheet.h"
#include "app/features/orders/widgets/order_item_row.h"

namespace velmora {

void KitchenBinding::dependencies() {
    // The pulsing badge on order lines whose item waits on several orders.
    OrderItemRow::setPendingBadgeFactory(
        [](int count, std::function<void()> onTap, QWidget* parent) -> QWidget* {
            auto* badge = new KitchenCrossTablePendingBadge(count, parent);
            // The badge is also the connection's context, so the connection and the `onTap` it
            // holds end with the badge.
            QObject::connect(badge, &KitchenCrossTablePendingBadge::tapped, badge,
                             [onTap = std::move(onTap)] {
                                 // An empty std::function throws when called, so a badge without
                                 // an action ignores the tap.
                                 if (onTap) {
                                     onTap();
                                 }
                             });
            return badge;
        });
    ShellPages::setPage(ShellTab::kitchen,
                        {[] {
                             auto* view = new KitchenOrdersView;
                             KitchenDisplayControls::attach(view);
                             return view;
                         },
                         [](QWidget* page, bool active) {
                             // The page arrives as a plain QWidget; null or another type is passed
                             // over.
                             if (auto* kitchen = qobject_cast<KitchenOrdersView*>(page)) {
                                 kitchen->setActive(active);
                             }
                         }});
}

} // namespace velmora
