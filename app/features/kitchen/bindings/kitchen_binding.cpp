#include "app/features/kitchen/bindings/kitchen_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/kitchen/views/kitchen_display_controls.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"

namespace velmora {

void KitchenBinding::dependencies() {
    ShellPages::setPage(ShellTab::kitchen,
                        {[] {
                             auto* view = new KitchenOrdersView;
                             KitchenDisplayControls::attach(view);
                             return view;
                         },
                         [](QWidget* page, bool active) {
                             if (auto* kitchen = qobject_cast<KitchenOrdersView*>(page)) {
                                 kitchen->setActive(active);
                             }
                         }});
}

} // namespace velmora
