/*
 * Registers the impact report, cap increase and un-pause screens by calling the registration of
 * each presenter in turn.
 */
#include "Source/growth/MTGrowthModules.h"

#include "Source/growth/CapIncrease/CapIncreasePresenter.h"
#include "Source/growth/ImpactReport/MTImpactReportPresenter.h"
#include "Source/growth/Unpause/UnpausePresenter.h"

void MTGrowthModules::registerModules() {
  MTImpactReportPresenter::registerModule();
  CapIncreasePresenter::registerModule();
  UnpausePresenter::registerModule();
}
