#pragma once

#include <string>

namespace velmora::host {

// The full path of the running executable (symbolic links resolved), or empty when the system
// does not tell it.
std::string executablePath();

// The folder of executablePath(), without a trailing separator; empty when unknown.
std::string executableFolder();

} // namespace velmora::host
