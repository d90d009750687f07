#pragma once

// The lenient text readers of stored values are shared with the server's records.
#include "platform/records/record_fields.h"
