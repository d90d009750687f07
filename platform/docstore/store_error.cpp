/*
 * Gives each store error code its fixed lower-case name and builds the exception that carries a
 * code beside its message.
 */
#include "platform/docstore/store_error.h"

namespace velmora::docstore {

QString storeErrorCodeName(StoreErrorCode code) {
    switch (code) {
    case StoreErrorCode::invalidArgument:
        return QStringLiteral("invalid-argument");
    case StoreErrorCode::notFound:
        return QStringLiteral("not-found");
    case StoreErrorCode::alreadyExists:
        return QStringLiteral("already-exists");
    case StoreErrorCode::permissionDenied:
        return QStringLiteral("permission-denied");
    case StoreErrorCode::aborted:
        return QStringLiteral("aborted");
    case StoreErrorCode::unavailable:
        return QStringLiteral("unavailable");
    case StoreErrorCode::failedPrecondition:
        return QStringLiteral("failed-precondition");
    case StoreErrorCode::cancelled:
        return QStringLiteral("cancelled");
    case StoreErrorCode::resourceExhausted:
        return QStringLiteral("resource-exhausted");
    case StoreErrorCode::internal:
        return QStringLiteral("internal");
    }
    // The switch has no default label, so compilers that warn about unhandled enumerators can
    // report a new code without a name. Only a value outside the enumerators gets here.
    return QStringLiteral("unknown");
}

// The code's name is not added to the message.
StoreError::StoreError(StoreErrorCode code, const QString& message)
    : AppError(message)
    , m_code(code) {}

} // namespace velmora::docstore
