#include "Source/backend/model/KVBookingTimeSegment.h"
