#include "Source/deals/MTDealsModules.h"

#include "Source/deals/DealList/DealListPresenter.h"

void MTDealsModules::registerModules() { DealListPresenter::registerModule(); }
