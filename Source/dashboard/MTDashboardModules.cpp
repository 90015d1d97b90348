#include "Source/dashboard/MTDashboardModules.h"

void MTDashboardModules::registerModules() {}
