#pragma once

#include "platform/common/app_error.h"

namespace velmora {

// A stored field holds a value of a type its record cannot take.
class DecodeError : public AppError {
public:
    using AppError::AppError;
};

} // namespace velmora
