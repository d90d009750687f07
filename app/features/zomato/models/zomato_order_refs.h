#pragma once

#include <QString>

#include <optional>

namespace velmora {

// An open delivery-platform order that can take a screenshot (the import sheet's choices).
struct ZomatoOrderRef {
    QString docId;
    QString name; // "Zomato" when the document has none

    friend bool operator==(const ZomatoOrderRef&, const ZomatoOrderRef&) = default;
};

// What serving a delivery-platform order needs of its document, read before it is served.
struct ZomatoOrderServeInfo {
    QString docId;
    QString name; // trimmed; "Zomato" when missing or blank
    std::optional<QString> imagekitFileId;
    std::optional<QString> screenshotUrl;
};

} // namespace velmora
