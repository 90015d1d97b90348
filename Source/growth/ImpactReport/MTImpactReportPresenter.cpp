/*
 * Passes requests from the screen to the interactor and results back to the screen, with the
 * loading state switched on before a request and off before the report or error is shown.
 */
#include "Source/growth/ImpactReport/MTImpactReportPresenter.h"

#include "Source/growth/ImpactReport/ImpactReportViewController.h"

void MTImpactReportPresenter::eventViewReady() {
  if (auto screen = view()) screen->showLoading(true);
  auto input = interactor();
  if (!input) return;
  // Only an unset value means all deals; a UUID that is set but empty still asks for a single
  // deal.
  if (!dealUUID_) {
    input->requestAllDealsImpactReport();
  } else {
    input->requestDealImpactReportWithDealUUID(dealUUID_);
  }
}

void MTImpactReportPresenter::didRequestImpactReport(const std::shared_ptr<ImpactReportDO>& report) {
  if (auto screen = view()) screen->showLoading(false);
  if (auto screen = view()) screen->updateViewWithDO(report);
}

void MTImpactReportPresenter::didFailRequestImpactReport(const MTAbstractError& error) {
  if (auto screen = view()) screen->showLoading(false);
  if (auto screen = view()) screen->showError(error);
}

void MTImpactReportPresenter::registerModule() {
  ImpactReportViewController::registerStoryboard();
  // The router gets a factory, so a presenter is built when the factory runs and not at
  // registration.
  MTRouterModules::registerPresenterClass(kClassName, [] { return presenterWithConfiguredDependencies(); });
}
