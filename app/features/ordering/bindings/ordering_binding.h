#pragma once

namespace velmora {

// The ordering screen's registrations.
class OrderingBinding {
public:
    static void dependencies();
};

} // namespace velmora
