/*
 * Drives the statement screen in two steps. eventViewReady() asks the interactor for the payment
 * and its answer sets the title; eventUpdateView() asks for the details and its answer fills the
 * rows or shows an error. Both answers pass through formatPayment(), which writes the display
 * texts into the shared entry in place before the view gets it. The payment id must be set before
 * either event, since both requests read it.
 */
#include "Source/payments/Summary/MTPaymentSummaryPresenter.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"

namespace {

// The amount goes through a double, which holds whole numbers exactly up to 2^53; larger ones may
// be rounded.
std::string money(const std::string& currency, std::int64_t amount, bool trimZeros) {
  return KVCurrencyAmount::formattedCurrency(currency, static_cast<double>(amount), trimZeros);
}

// The reason codes whose invoices get a detail line, and with which arguments.
enum class DetailArguments { none, unitsAndAverage, unitsAverageAndPercentage, scheduledPayment };

// Matches the code exactly, so an unknown or empty one gives none and the item gets no detail
// line. A code added here also needs a localized "_invoice_detail" text, because formatItem()
// looks that key up for each code matched here.
DetailArguments detailArgumentsFor(const std::string& reasonCode) {
  static const std::vector<std::string> unitsAndAverage{"emea_redemption", "event_based",
                                                        "international_redemption_breakage"};
  static const std::vector<std::string> withPercentage{"g1_grid_payment_final", "g1_grid_payment1",
                                                       "g1_grid_payment2", "net_event_percentage_holdback",
                                                       "net_event_percentage_initial"};
  for (const auto& code : unitsAndAverage) {
    if (code == reasonCode) return DetailArguments::unitsAndAverage;
  }
  for (const auto& code : withPercentage) {
    if (code == reasonCode) return DetailArguments::unitsAverageAndPercentage;
  }
  if (reasonCode == "international_scheduled_payment") return DetailArguments::scheduledPayment;
  return DetailArguments::none;
}

// The percentage as a whole number of percent, in single precision as the back end's figure is;
// the empty text when it is not a number or does not fit.
std::string percentText(float fraction) {
  // A fraction of 0.125 becomes 12.5 and ends as "12", since the decimals are cut off and not
  // rounded.
  const float percent = fraction * 100.0f;
  if (!std::isfinite(percent)) return {};
  const float truncated = std::trunc(percent);
  // Converting a float outside the range of long long is undefined, so the range is checked first.
  // The maximum rounds up to 2^63 as a float, which no longer fits; hence >= at the top, while the
  // minimum is exactly -2^63 and may pass.
  if (truncated < static_cast<float>(std::numeric_limits<long long>::min()) ||
      truncated >= static_cast<float>(std::numeric_limits<long long>::max())) {
    return {};
  }
  return std::to_string(static_cast<long long>(truncated));
}

}  // namespace

void MTPaymentSummaryPresenter::eventViewReady() {
  // Without an interactor the event does nothing.
  if (auto owner = interactor()) owner->requestPayment(paymentId_);
}

void MTPaymentSummaryPresenter::eventUpdateView() {
  if (auto owner = interactor()) owner->requestPaymentDetails(paymentId_);
}

void MTPaymentSummaryPresenter::didReceivePayment(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) {
  // A null payment skips the formatting but is still passed on to the view.
  if (payment) formatPayment(*payment);
  if (auto screen = view()) screen->updateTitleWithDO(payment);
}

// The details request looks the same payment up and its failure is shown; this one would only
// show it twice.
void MTPaymentSummaryPresenter::didFailRequestPayment(const MTAbstractError&) {}

void MTPaymentSummaryPresenter::didReceivePaymentDetails(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) {
  if (payment) formatPayment(*payment);
  if (auto screen = view()) screen->updateViewWithDO(payment);
}

void MTPaymentSummaryPresenter::didFailRequestPaymentDetails(const MTAbstractError& error) {
  if (auto screen = view()) screen->showError(error);
}

// Changes the entry itself and can run again on the same one, because the texts are derived anew
// from the raw values each time. Deals, options and the items under them are walked from the top
// down; items of no option come last.
void MTPaymentSummaryPresenter::formatPayment(MTPaymentHistoryEntryDO& payment) {
  // A missing check date gives empty text, whereas a missing deal date gives "--" below.
  payment.setFormattedCheckDate(payment.checkDate() ? NSDateAddon::localeShortDateString(*payment.checkDate())
                                                    : std::string());
  payment.setFormattedAmount(money(payment.currency(), payment.amount(), false));
  payment.setFormattedDealsSubtotalAmount(money(payment.currency(), payment.dealsSubtotalAmount(), false));
  for (const auto& deal : payment.dealPayments()) {
    std::string date = deal->date() ? NSDateAddon::localeShortDateString(*deal->date()) : std::string();
    deal->setFormattedDate(date.empty() ? std::string("--") : date);
    // Deal and option sums already carry their sign from the interactor, so they are shown as they
    // are; only single items are negated, in formatItem().
    deal->setFormattedAmount(money(deal->currency(), deal->amount(), false));
    for (const auto& option : deal->optionPayments()) {
      option->setFormattedAmount(money(option->currency(), option->amount(), false));
      for (const auto& item : option->itemPayments()) formatItem(*item);
    }
  }
  for (const auto& item : payment.otherPayments()) formatItem(*item);
}

void MTPaymentSummaryPresenter::formatItem(MTPaymentSummaryItemDO& item) {
  // A credit shows negated; one that cannot be negated shows nothing.
  if (item.isInvoice()) {
    item.setFormattedAmount(money(item.currency(), item.amount(), false));
  } else if (item.amount() == std::numeric_limits<std::int64_t>::min()) {
    item.setFormattedAmount(std::string());
  } else {
    // A credit stored as 500 is formatted as -500.
    item.setFormattedAmount(money(item.currency(), -item.amount(), false));
  }
  const std::string kind = item.isInvoice() ? "invoice" : "credit";
  // The code and the kind select the texts: "event_based" on an invoice gives the keys
  // "payments_summary_event_based_invoice_reason" and, for the detail,
  // "payments_summary_event_based_invoice_detail".
  const std::string stem = "payments_summary_" + item.reasonCode() + "_" + kind;
  const std::string reason = KVLocalizedString(stem + "_reason");
  item.setFormattedReason(reason);
  // Cleared before the early returns, so that an item formatted again does not keep an older
  // detail.
  item.setFormattedDetail(std::nullopt);
  if (!item.isInvoice()) return;

  const auto arguments = detailArgumentsFor(item.reasonCode());
  if (arguments == DetailArguments::none) return;
  const std::string detail = KVLocalizedString(stem + "_detail");
  const std::string units = std::to_string(item.unitCount());
  // The average's currency is separate from the item's own; without one, empty text is passed.
  const std::string average =
      money(item.currencyAverageTaken().value_or(""), item.amountAverageTaken(), true);
  switch (arguments) {
    case DetailArguments::unitsAndAverage:
      item.setFormattedDetail(KVFormat::format(detail, {units, average}));
      break;
    case DetailArguments::unitsAverageAndPercentage:
      // The values are passed in the order units, average, percentage, and the localized text has
      // to expect them in that order.
      item.setFormattedDetail(KVFormat::format(detail, {units, average, percentText(item.paymentPercentage())}));
      break;
    case DetailArguments::scheduledPayment:
      item.setFormattedDetail(KVFormat::format(detail, {units, percentText(item.paymentPercentage())}));
      // Here the reason is itself a pattern: the payment number is put into it, replacing the
      // unformatted reason set above.
      item.setFormattedReason(KVFormat::format(reason, {std::to_string(item.paymentNumber())}));
      break;
    case DetailArguments::none:
      break;
  }
}
