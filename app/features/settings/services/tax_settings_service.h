#pragma once

#include "platform/docstore/value.h"

#include <QCoro/QCoroTask>

namespace velmora {

// The restaurant's two tax rates in percent (2.5 means 2.5 %); both 0 when none are known. A
// rate of 0 means that tax is not applied.
struct TaxSettings {
    double cgstPercentage = 0;
    double sgstPercentage = 0;

    friend bool operator==(const TaxSettings&, const TaxSettings&) = default;
};

// Reads and writes the CGST and SGST rates on the restaurant document (`restaurants/<id>`, never
// scoped) of the restaurant in scope. Static; holds no state.
//
// Threading: GUI thread only.
class TaxSettingsService {
public:
    // The session's restaurant rates without a read when it holds the restaurant; else one read
    // of the document (no restaurant id or no document: 0 and 0). Read errors and a rate stored
    // as anything but a number reach the caller.
    [[nodiscard]] static QCoro::Task<TaxSettings> load();
    // Merge-writes both rates and updatedAt, then brings the session's restaurant up to date.
    // Does not check the range (callers check 0 to 100). Throws AppError "No restaurant linked to
    // save tax settings." without a restaurant id.
    [[nodiscard]] static QCoro::Task<void> save(double cgst, double sgst);
    // The two rates of a restaurant document's data (missing: 0).
    static TaxSettings fromMap(const docstore::Map& data);
};

} // namespace velmora
