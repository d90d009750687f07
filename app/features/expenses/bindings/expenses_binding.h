#pragma once

namespace velmora {

// Registers the expenses screens as the settings hub's "Expenses" row.
class ExpensesBinding {
public:
    static void dependencies();
};

} // namespace velmora
