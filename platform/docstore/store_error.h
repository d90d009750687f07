#pragma once

#include "platform/common/app_error.h"

#include <QString>

namespace velmora::docstore {

enum class StoreErrorCode {
    invalidArgument,
    notFound,
    alreadyExists,
    permissionDenied,
    aborted,
    unavailable,
    failedPrecondition,
    cancelled,
    resourceExhausted,
    internal,
};

// The code as the store names it in messages and logs, e.g. "not-found".
QString storeErrorCodeName(StoreErrorCode code);

// Every failure of the document store. what() is a readable message that names the problem
// (the path, field or value involved); code() tells callers what kind of failure it was.
class StoreError : public AppError {
public:
    StoreError(StoreErrorCode code, const QString& message);

    StoreErrorCode code() const noexcept { return m_code; }

private:
    StoreErrorCode m_code;
};

} // namespace velmora::docstore
