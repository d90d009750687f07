#pragma once

#include "platform/docstore/value.h"

#include <QString>

#include <optional>

namespace velmora {

// A stored value converted to text, as lenient readers take it: a string as it is, numbers and
// booleans written out, other values in their readable form; absent for null (or a missing
// field).
std::optional<QString> storedText(const docstore::Value& value);

// The text trimmed, or absent when it is absent or blank.
std::optional<QString> trimmedNonBlank(const std::optional<QString>& text);

} // namespace velmora
