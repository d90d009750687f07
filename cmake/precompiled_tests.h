// cmake/precompiled.h and GoogleTest, for the test programs.
#pragma once

#include "precompiled.h"

#include <gtest/gtest.h>
