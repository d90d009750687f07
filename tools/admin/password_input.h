#pragma once

#include <QString>

namespace velmora::admin {

inline constexpr auto kPasswordEnvironmentVariable = "VELMORA_ADMIN_PASSWORD";

// The password for a command: the environment variable VELMORA_ADMIN_PASSWORD when it is set;
// otherwise, on a terminal, typed twice at the prompt with echo off; otherwise one line read
// from standard input. The password is never printed. Fails with an AppError when none can be
// had or the two typed passwords differ.
QString readPasswordInteractively(const QString& prompt);

} // namespace velmora::admin
