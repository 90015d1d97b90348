/*
 * Ties the campaigns list to the rest of the app: it registers the screen, opens the detail and
 * voucher screens and fills in the display texts. Presenting goes through the preparation, so the
 * content is asked for first and the base class then shows the screen. Formatting writes into the
 * shared entry or section and returns the same object, so the view finds the texts on what it
 * receives.
 */
#include "Source/deals/Deals/MTDealsPresenter.h"

#include "Source/deals/DealDetail/MTDealDetailPresenter.h"
#include "Source/deals/Deals/MTDealsEntryDO.h"
#include "Source/deals/Deals/MTDealsViewController.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"

void MTDealsPresenter::registerModule() {
  MTDealsViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass("MTDealsPresenter",
                                          [] { return MTDealsPresenter::presenterWithConfiguredDependencies(); });
}

void MTDealsPresenter::preparePresenterWithViewPresentationBlock(PresentationBlock block) {
  eventShowContentForKeys({kContentKey});
  if (block) block();
}

void MTDealsPresenter::presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                     MTPresentationStyle style, std::function<void()> completion) {
  // The block holds the presenter weakly, so keeping the block does not keep the presenter alive;
  // if it has gone, nothing is presented.
  std::weak_ptr<MTAbstractPresenter> weak = shared_from_this();
  auto from = viewController;
  preparePresenterWithViewPresentationBlock([weak, from, style, completion] {
    auto self = std::dynamic_pointer_cast<MTDealsPresenter>(weak.lock());
    // The base class must be named here: a plain call would reach this override again and recurse
    // without end.
    if (self) self->MTAbstractPresenter::presentViewFromViewController(from, style, completion);
  });
}

void MTDealsPresenter::eventShowDetailForDeal(const std::shared_ptr<MTDealsEntryDO>& deal) {
  auto from = viewController();
  // A deal without an identifier cannot be opened, because the detail screen is told which deal to
  // show by that value alone.
  if (!deal || !from || !deal->identifier()) return;
  auto detail = MTDealDetailPresenter::presenterWithConfiguredDependencies();
  detail->setDealUUID(*deal->identifier());
  detail->presentViewFromViewController(from, MTPresentationStylePush);
}

void MTDealsPresenter::eventShowAllVouchers() {
  auto from = viewController();
  if (!from) return;
  // No deal is set: the voucher list opens on all campaigns.
  if (auto vouchers = MTRouterModules::presenterWithConfiguredDependencies("VoucherListPresenter")) {
    vouchers->presentViewFromViewController(from, MTPresentationStylePush);
  }
}

bool MTDealsPresenter::isUSAPI() const {
  auto input = interactor();
  return input && input->isUSAPI();
}

void MTDealsPresenter::eventRefreshView() {
  if (auto screen = view()) screen->refreshData();
}

std::any MTDealsPresenter::formatDisplayObject(std::any object, const std::optional<std::string>&) {
  // Objects of another type, such as the voucher shortcut, are returned untouched.
  auto entry = std::any_cast<std::shared_ptr<MTDealsEntryDO>>(&object);
  if (!entry || !*entry) return object;
  auto& deal = **entry;
  const std::string currency = deal.currency().value_or("");
  // The amount is passed on still in cents, only converted to a floating-point number: 1250 goes
  // in as 1250.0, not 12.50.
  deal.setFormattedAverageBill(KVCurrencyAmount::formattedCurrency(currency, static_cast<double>(deal.averageBill())));
  deal.setFormattedTotalAmountBill(
      KVCurrencyAmount::formattedCurrency(currency, static_cast<double>(deal.totalAmountBill())));
  deal.setFormattedStartDate(deal.startDate() ? NSDateAddon::localeDateString(*deal.startDate())
                                              : KVLocalizedString("general_not_available"));
  // For other values the text is left as it was, which is unset on a new entry.
  switch (deal.status()) {
    case 0: deal.setFormattedStatus(KVLocalizedString("redemption_history_status_live")); break;
    case 1: deal.setFormattedStatus(KVLocalizedString("redemption_history_status_scheduled")); break;
    case 2: deal.setFormattedStatus(KVLocalizedString("redemption_history_status_closed")); break;
    case 3: deal.setFormattedStatus(KVLocalizedString("redemption_history_status_paused")); break;
    default: break;
  }
  // Section 2016 becomes "2016", while 0, the mark of a missing start date, becomes the
  // not-available text.
  deal.setFormattedSectionTitle(deal.section() != 0 ? std::to_string(deal.section())
                                                    : KVLocalizedString("general_not_available"));
  return object;
}

std::any MTDealsPresenter::formatSectionDisplayObject(std::any object, const std::optional<std::string>&) {
  auto section = std::any_cast<std::shared_ptr<MTDealsSectionDO>>(&object);
  if (!section || !*section) return object;
  // Only the formatted title is replaced. The raw one has to stay, because the interactor finds a
  // year's group by comparing it.
  const auto& title = (*section)->title();
  (*section)->setFormattedTitle(!title || *title == "0" ? KVLocalizedString("general_not_available") : *title);
  return object;
}
