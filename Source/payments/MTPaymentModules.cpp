/*
 * Connects the payment screens by name: each storyboard name is tied to a factory for its view
 * controller, and each presenter class name to a factory for a configured presenter. Nothing is
 * built at registration; the lambdas do that when they are called.
 */
#include "Source/payments/MTPaymentModules.h"

#include "Source/payments/Container/MTPaymentHistoryContainerPresenter.h"
#include "Source/payments/Container/PaymentHistoryContainerViewController.h"
#include "Source/payments/History/MTPaymentHistoryPresenter.h"
#include "Source/payments/History/MTPaymentHistoryViewController.h"
#include "Source/payments/Summary/MTPaymentSummaryPresenter.h"
#include "Source/payments/Summary/PaymentSummaryViewController.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Storyboard.h"

void MTPaymentModules::registerScenes() {
  using ui::Storyboard;
  Storyboard::registerScene(
      "MTPaymentHistory", "MTPaymentHistoryViewController",
      [] { return std::make_shared<MTPaymentHistoryViewController>(); }, true);
  // "PaymentSummary" must stay equal to what MTPaymentSummaryPresenter::defaultStoryboardName()
  // returns, or the presenter would name a scene that is not registered here.
  Storyboard::registerScene(
      "PaymentSummary", "PaymentSummaryViewController", [] { return std::make_shared<PaymentSummaryViewController>(); },
      true);
  Storyboard::registerScene(
      "PaymentHistoryContainer", "PaymentHistoryContainerViewController",
      [] { return std::make_shared<PaymentHistoryContainerViewController>(); }, true);
}

void MTPaymentModules::registerModules() {
  // Registers the scenes as well, so a caller of registerModules() has no need to call
  // registerScenes() itself.
  registerScenes();
  MTRouterModules::registerPresenterClass(
      "MTPaymentHistoryPresenter", [] { return MTPaymentHistoryPresenter::presenterWithConfiguredDependencies(); });
  MTRouterModules::registerPresenterClass("MTPaymentHistoryContainerPresenter", [] {
    return MTPaymentHistoryContainerPresenter::presenterWithConfiguredDependencies();
  });
  MTRouterModules::registerPresenterClass(
      "MTPaymentSummaryPresenter", [] { return MTPaymentSummaryPresenter::presenterWithConfiguredDependencies(); });
}
