#pragma once

#include "platform/docstore/value.h"

#include <QString>

#include <optional>

namespace velmora::line_values {

// A stored value as text, the way the order screens print it: a string unchanged, an integer in
// decimal, a decimal number in its shortest form with at least one fractional digit ("2.0",
// "2.5"), true/false, and "" for null or anything else.
QString valueText(const docstore::Value& value);

// The value as an integer when it is a number (a decimal truncated towards zero).
std::optional<qint64> truncatedNumber(const docstore::Value& value);

} // namespace velmora::line_values
