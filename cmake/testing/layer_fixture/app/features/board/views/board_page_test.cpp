#include "app/features/till/models/till_line.h"
