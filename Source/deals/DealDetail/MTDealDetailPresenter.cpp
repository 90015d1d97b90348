/*
 * Drives the deal detail screen for one deal identifier. When the view is ready it shows the
 * stored deal, then asks the interactor for a fresh one, whose answer comes back through
 * didReceiveDeal or didFailRequestDeal. Deals are formatted in place before they reach the view.
 * The three follow-up events record the action, build another module for the same deal and show
 * it: vouchers and impact report are pushed, the sales cap opens as a modal. Without an accepted
 * identifier these events do nothing.
 */
#include "Source/deals/DealDetail/MTDealDetailPresenter.h"

#include <cctype>

#include "Source/deals/DealDetail/DealDetailViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

void MTDealDetailPresenter::registerModule() {
  DealDetailViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass("MTDealDetailPresenter",
                                          [] { return MTDealDetailPresenter::presenterWithConfiguredDependencies(); });
}

// Accepts 36 characters in groups of 8, 4, 4, 4 and 12 hex digits of either case, which puts the
// dashes at positions 8, 13, 18 and 23. The cast to unsigned char matters because isxdigit is
// undefined for negative values.
bool MTDealDetailPresenter::isDealIdentifier(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// A rejected identifier leaves the earlier one in place; clearDealUUID is what empties it.
void MTDealDetailPresenter::setDealUUID(const std::string& uuid) {
  if (isDealIdentifier(uuid)) dealUUID_ = uuid;
}

void MTDealDetailPresenter::formatDeal(DealDetailDO& deal) {
  std::string launch;
  if (deal.launchDate()) launch = NSDateAddon::localeDateString(*deal.launchDate());
  // Covers both a deal without a launch date and a date that formats to nothing.
  deal.setFormattedLaunchDate(launch.empty() ? "N/A" : launch);
  switch (deal.status()) {
    case 1: deal.setFormattedStatus(KVLocalizedString("redemption_history_status_scheduled")); break;
    case 2: deal.setFormattedStatus(KVLocalizedString("redemption_history_status_closed")); break;
    case 3: deal.setFormattedStatus(KVLocalizedString("redemption_history_status_paused")); break;
    case 4: deal.setFormattedStatus(""); break;
    // Any status outside 1 to 4, such as 0, reads as live, while 4 shows no text.
    default: deal.setFormattedStatus(KVLocalizedString("redemption_history_status_live")); break;
  }
  for (const auto& option : deal.options()) {
    if (option) option->formatTexts();
  }
}

void MTDealDetailPresenter::eventViewReady() {
  if (!dealUUID_) return;
  auto input = interactor();
  auto screen = view();
  if (input && screen) {
    // The stored deal comes without options, so until the answer arrives the table holds just the
    // deal's own row.
    if (auto stored = input->fetchDeal(*dealUUID_)) {
      formatDeal(*stored);
      screen->updateViewWithDO(stored);
    }
  }
  // Turned on before the request goes out, so that the showLoading(false) of the answer is the
  // last word.
  if (screen) screen->showLoading(true);
  if (input) input->requestDeal(*dealUUID_);
}

void MTDealDetailPresenter::didReceiveDeal(const std::shared_ptr<DealDetailDO>& deal) {
  auto screen = view();
  if (!screen) return;
  // A null deal leaves the screen's current contents as they are, yet the loading indicator still
  // stops.
  if (deal) {
    formatDeal(*deal);
    screen->updateViewWithDO(deal);
  }
  screen->showLoading(false);
}

void MTDealDetailPresenter::didFailRequestDeal(const MTAbstractError& error) {
  auto screen = view();
  if (!screen) return;
  screen->showError(error);
  screen->showLoading(false);
}

std::shared_ptr<MTAbstractPresenter> MTDealDetailPresenter::followUp(const std::string& presenterClass) const {
  auto module = MTRouterModules::presenterWithConfiguredDependencies(presenterClass);
  // Dereferences dealUUID_ unchecked, so callers must first make sure it is set. A module that
  // does not take a deal identifier is returned as it is, and a null module passes through as
  // null.
  if (auto target = std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(module)) target->setDealUUID(*dealUUID_);
  return module;
}

void MTDealDetailPresenter::eventShowVouchers() {
  if (!dealUUID_) return;
  // Tracked before the module is looked up, so the tap counts even when no voucher list can be
  // opened.
  tracker_.trackShowRedemptions(*dealUUID_);
  auto from = viewController();
  if (auto vouchers = followUp("VoucherListPresenter"); vouchers && from) {
    vouchers->presentViewFromViewController(from, MTPresentationStylePush);
  }
}

void MTDealDetailPresenter::eventShowImpactReport() {
  if (!dealUUID_) return;
  tracker_.trackShowImpactReport(*dealUUID_);
  auto from = viewController();
  if (auto report = followUp("MTImpactReportPresenter"); report && from) {
    report->presentViewFromViewController(from, MTPresentationStylePush);
  }
}

void MTDealDetailPresenter::eventSalesCap() {
  if (!dealUUID_) return;
  tracker_.trackShowDealCap(*dealUUID_);
  auto cap = followUp("MTCapIncreasePresenter");
  if (!cap) return;
  // The close item calls back here: the detail stays under the modal, so this presenter lives.
  std::weak_ptr<MTAbstractPresenter> weakSelf = shared_from_this();
  // The block owns cap, which keeps that presenter alive until the block has run, but refers to
  // this one weakly so as not to prolong its life.
  cap->preparePresenterWithViewPresentationBlock(unlessBlocked("the sales cap", [cap, weakSelf] {
    auto capView = cap->prepareViewForPresentation();
    if (!capView) return;
    auto navigation = ui::NavigationController::withRoot(capView);
    navigation->navigationBar()->setTranslucent(false);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    capView->navigationItem()->setLeftBarButtonItem(UIBarButtonItemRedemption::imageBarButtonItem(
        "ic_cancel", UIColorMerchant::MTDarkGrayColor(), [weakSelf](ui::BarButtonItem&) {
          if (auto self = std::dynamic_pointer_cast<MTDealDetailPresenter>(weakSelf.lock())) self->dismissSalesCap();
        }));
    auto router = MTFeatureRouter::sharedRouter();
    auto root = router ? router->rootViewController() : nullptr;
    if (!root) return;
    // Over whatever the root shows modally (the detail itself may be a modal, opened by a link).
    for (int depth = 0; depth < 8 && root->presentedViewController() &&
                        root->presentedViewController() != root;
         ++depth) {
      // Walks up to the topmost modal: if the root shows A and A shows B, two steps end at B,
      // which then presents. The walk stops after 8 steps or at a controller that reports itself
      // as presented, so it cannot loop for ever.
      root = root->presentedViewController();
    }
    // Remembered before presenting so that the close item can find exactly this modal. The weak
    // pointer does not keep it alive once dismissed.
    if (auto self = std::dynamic_pointer_cast<MTDealDetailPresenter>(weakSelf.lock())) self->salesCapModal_ = navigation;
    root->present(navigation, true, [] {});
  }));
}

void MTDealDetailPresenter::dismissSalesCap() {
  if (auto modal = salesCapModal_.lock()) {
    modal->dismiss(true);
    return;
  }
  // Reached when the modal was never recorded or is already gone; the dismissal then goes through
  // the root controller.
  auto router = MTFeatureRouter::sharedRouter();
  if (auto root = router ? router->rootViewController() : nullptr) root->dismiss(true);
}
