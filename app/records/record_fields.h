#pragma once

#include "platform/docstore/value.h"

#include <QString>

#include <optional>

namespace velmora::record_fields {

// A stored value converted to text the way a lenient reader does: strings as they are, numbers
// and booleans in their usual written form, timestamps as ISO dates, anything else by its
// readable form. None for a missing (null) value.
std::optional<QString> optionalText(const docstore::Value& value);

// optionalText, or the fallback when missing.
QString text(const docstore::Value& value, const QString& fallback = {});

} // namespace velmora::record_fields
