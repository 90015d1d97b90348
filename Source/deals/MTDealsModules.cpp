/*
 * Passes one start-up call on to three presenters, each registering its own module; a further
 * screen needs its line here.
 */
#include "Source/deals/MTDealsModules.h"

#include "Source/deals/DealDetail/MTDealDetailPresenter.h"
#include "Source/deals/DealList/DealListPresenter.h"
#include "Source/deals/Deals/MTDealsPresenter.h"

void MTDealsModules::registerModules() {
  MTDealsPresenter::registerModule();
  MTDealDetailPresenter::registerModule();
  DealListPresenter::registerModule();
}
