#include "app/features/authentication/testing/auth_test_environment.h"

// The environment is header-only; this unit gives the test library something to build.
namespace velmora::testing {
int authTestEnvironmentAnchor() {
    return 0;
}
} // namespace velmora::testing
