/*
 * Reads stored values as text in two steps that can be combined: storedText converts by type, and
 * trimmedNonBlank reduces blank text to none.
 */
#include "app/records/stored_text.h"

namespace velmora {

std::optional<QString> storedText(const docstore::Value& value) {
    switch (value.type()) {
    case docstore::ValueType::null:
        return std::nullopt;
    case docstore::ValueType::string:
        return value.toString();
    case docstore::ValueType::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case docstore::ValueType::integer:
        return QString::number(value.toInt());
    case docstore::ValueType::real:
        // Qt's default form has six significant digits and no trailing zeros, so 20.0 becomes "20"
        // and 350.5 stays "350.5".
        return QString::number(value.toDouble());
    default:
        return value.debugString();
    }
}

std::optional<QString> trimmedNonBlank(const std::optional<QString>& text) {
    if (!text.has_value()) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace velmora
