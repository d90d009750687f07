#include "app/core/testing/core_test_environment.h"

// The environment is header-only; this unit gives the test library something to build.
namespace velmora::testing {
int coreTestEnvironmentAnchor() {
    return 0;
}
} // namespace velmora::testing
