#include "Source/deals/MTDealsModules.h"

void MTDealsModules::registerModules() {}
