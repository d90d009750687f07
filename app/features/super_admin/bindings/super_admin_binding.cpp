#include "app/features/super_admin/bindings/super_admin_binding.h"

namespace velmora {

void SuperAdminBinding::dependencies() {
    // The feature's services and controllers are registered here as the feature grows.
}

} // namespace velmora
