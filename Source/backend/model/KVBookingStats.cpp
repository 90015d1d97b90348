#include "Source/backend/model/KVBookingStats.h"
