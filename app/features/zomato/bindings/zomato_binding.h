#pragma once

namespace velmora {

// The delivery-platform registrations: the orders repository, the serve service (created with
// the registered repository) and the share-intent service (permanent); the shell's open hook
// that retries queued screenshot deletions.
class ZomatoBinding {
public:
    static void dependencies();
};

} // namespace velmora
