#pragma once

namespace velmora {

// The bill history's registrations.
class TransactionsBinding {
public:
    static void dependencies();
};

} // namespace velmora
