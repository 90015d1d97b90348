/*
 * Turns payment entries into the texts a row shows and routes the screen's events. A refresh goes
 * out to the view, whose refreshData comes back to the presenter to reset the data, while a retry
 * from the error goes straight to the list base.
 */
#include "Source/payments/History/MTPaymentHistoryPresenter.h"

#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/payments/Summary/MTPaymentSummaryPresenter.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/Regex.h"

void MTPaymentHistoryPresenter::preparePresenterWithViewPresentationBlock(PresentationBlock block) {
  eventShowContentForKeys({kContentKey});
  if (block) block();
}

std::any MTPaymentHistoryPresenter::formatDisplayObject(std::any object, const std::optional<std::string>&) {
  // An object of another type, or a null entry, goes back unchanged. The any holds a shared
  // pointer, so the setters below change the entry itself and not a copy.
  auto* entryPointer = std::any_cast<std::shared_ptr<MTPaymentHistoryEntryDO>>(&object);
  if (!entryPointer || !*entryPointer) return object;
  auto& entry = **entryPointer;
  entry.setCellReuseIdentifier(std::string(kCellReuseIdentifier));
  entry.setFormattedCheckDate(entry.checkDate() ? NSDateAddon::localeDateString(*entry.checkDate()) : std::string());
  entry.setFormattedAmount(
      KVCurrencyAmount::formattedCurrency(entry.currency(), static_cast<double>(entry.amount()), false));
  entry.setFormattedCheckNum(mt_formattedCheckNumberForPayment(entry));
  return object;
}

std::string MTPaymentHistoryPresenter::mt_formattedCheckNumberForPayment(const MTPaymentHistoryEntryDO& entry) {
  if (entry.checkNum().empty()) return "--";
  auto owner = interactor();
  if (owner && owner->isUSAPI() && entry.isEFTPayment()) return mt_removeEFTPrefix(entry.checkNum());
  return entry.checkNum();
}

std::string MTPaymentHistoryPresenter::mt_removeEFTPrefix(const std::string& checkNumber) {
  // Group 1 holds the digits after the leading letters and zeros: "EFT000123" gives "123", and
  // "EFT0100" gives "100" because a later zero belongs to the number.
  static const auto pattern = foundation::Regex::make("[a-z]*0*(\\d*)", {.caseInsensitive = true});
  if (!pattern) return checkNumber;
  const auto match = pattern->firstMatch(checkNumber);
  if (!match || match->groups.size() < 2 || !match->groups[1]) return {};
  return *match->groups[1];
}

void MTPaymentHistoryPresenter::eventShowPaymentDetails(const std::optional<std::string>& identifier) {
  // The delegate is held weakly, so once it is gone a choice falls through to the pushed summary.
  if (auto target = delegate()) {
    target->didSelectPaymentWithIdentifier(identifier);
    return;
  }
  auto summary = MTPaymentSummaryPresenter::presenterWithConfiguredDependencies();
  if (!summary) return;
  summary->setPaymentId(identifier);
  summary->presentViewFromViewController(viewController(), MTPresentationStylePush);
}

void MTPaymentHistoryPresenter::eventRefreshView() {
  if (auto screen = view()) screen->refreshData();
}

void MTPaymentHistoryPresenter::eventRequestPayments() { eventNeedsMoreData(true, std::nullopt); }
