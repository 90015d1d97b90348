/*
 * Builds the list and statement modules and hands their screens to the container view. As the
 * list's delegate it hears which payment was chosen, then prepares that statement. The orientation
 * flag, kept up to date by the screen, decides whether the statement is also pushed.
 */
#include "Source/payments/Container/MTPaymentHistoryContainerPresenter.h"

#include "Source/payments/History/MTPaymentHistoryPresenter.h"
#include "Source/payments/History/MTPaymentHistoryViewController.h"
#include "Source/payments/Summary/MTPaymentSummaryPresenter.h"
#include "Source/payments/Summary/PaymentSummaryViewController.h"

void MTPaymentHistoryContainerPresenter::eventViewReady() {
  auto list = MTPaymentHistoryPresenter::presenterWithConfiguredDependencies();
  if (!list) return;
  auto self = std::static_pointer_cast<MTPaymentHistoryContainerPresenter>(shared_from_this());
  list->setDelegate(self);
  // Weak because the block is handed to the list itself: a strong capture could keep the list
  // alive through its own block.
  std::weak_ptr<MTPaymentHistoryPresenter> weakList = list;
  list->preparePresenterWithViewPresentationBlock([weakList, self] {
    auto listPresenter = weakList.lock();
    if (!listPresenter) return;
    auto screen = std::dynamic_pointer_cast<MTPaymentHistoryViewController>(listPresenter->prepareViewForPresentation());
    auto container = self->view();
    if (screen && container) container->loadListViewController(screen);
  });
}

void MTPaymentHistoryContainerPresenter::didSelectPaymentWithIdentifier(const std::optional<std::string>& identifier) {
  auto summary = MTPaymentSummaryPresenter::presenterWithConfiguredDependencies();
  if (!summary) return;
  summary->setPaymentId(identifier);
  auto self = std::static_pointer_cast<MTPaymentHistoryContainerPresenter>(shared_from_this());
  std::weak_ptr<MTPaymentSummaryPresenter> weakSummary = summary;
  summary->preparePresenterWithViewPresentationBlock(unlessBlocked("the payment statement", [weakSummary, self] {
    auto summaryPresenter = weakSummary.lock();
    if (!summaryPresenter) return;
    auto screen = std::dynamic_pointer_cast<PaymentSummaryViewController>(summaryPresenter->prepareViewForPresentation());
    if (!screen) return;
    // Loading comes first in both orientations, so the container holds the statement for a later
    // turn. The flag is read when the block runs, not when the payment was tapped, so a turn in
    // between is respected.
    if (auto container = self->view()) container->loadDetailViewController(screen);
    if (!self->isLandscape()) {
      if (auto container = self->view()) container->pushDetailViewController(screen);
    }
  }));
}
