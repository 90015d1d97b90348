#include "Source/bookings/MTBookingModules.h"

void MTBookingModules::registerModules() {}
