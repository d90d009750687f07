#pragma once

namespace velmora {

// The kitchen display's registrations.
class KitchenBinding {
public:
    static void dependencies();
};

} // namespace velmora
