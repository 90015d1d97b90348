#include "Source/growth/MTGrowthModules.h"

void MTGrowthModules::registerModules() {}
