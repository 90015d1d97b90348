/*
 * Turns a stored payment into display objects for the presenter. A title request needs only the
 * store; a details request first checks that the payment exists and that its status allows a
 * statement, then fetches it. The answer is processed in a fixed order: item amounts are summed
 * into options and deals, deals into the payment's subtotal, and only then are sorted display
 * objects built from those sums. The presenter may be gone by the time an answer comes, so it is
 * looked up anew and checked.
 */
#include "Source/payments/Summary/PaymentSummaryInteractor.h"

#include <algorithm>

#include "Source/backend/model/KVDealPayment.h"
#include "Source/backend/model/KVItemPayment.h"
#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/backend/model/KVOptionPayment.h"
#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/payments/Summary/MTPaymentSummaryItemDO.h"
#include "Source/payments/Summary/PaymentSummaryDealDO.h"
#include "Source/payments/Summary/PaymentSummaryError.h"
#include "Source/payments/Summary/PaymentSummaryOptionDO.h"
#include "metrics/KXSplunk.h"
#include "platform/foundation/Collator.h"

// --- requests

std::shared_ptr<KVMerchantPayment> PaymentSummaryInteractor::paymentWithId(const std::optional<std::string>& paymentId) {
  auto manager = dataManager();
  // A missing id or data manager looks the same to callers as a payment that isn't stored.
  if (!paymentId || !manager) return nullptr;
  return manager->getPaymentWithId(*paymentId);
}

void PaymentSummaryInteractor::requestPayment(const std::optional<std::string>& paymentId) {
  auto payment = paymentWithId(paymentId);
  auto owner = presenter();
  if (!payment) {
    if (owner) owner->didFailRequestPayment(PaymentSummaryError::paymentNotFound());
    return;
  }
  // The title needs no rows, so the entry gets a subtotal of 0 and neither deals nor other items.
  auto entry = MTPaymentHistoryEntryDO::statementEntryForPayment(*payment, 0, std::nullopt, std::nullopt);
  if (owner) owner->didReceivePayment(entry);
}

void PaymentSummaryInteractor::requestPaymentDetails(const std::optional<std::string>& paymentId) {
  auto payment = paymentWithId(paymentId);
  if (!payment) {
    if (auto owner = presenter()) owner->didFailRequestPaymentDetails(PaymentSummaryError::paymentNotFound());
    return;
  }
  // Checked before the fetch, so a payment whose status has no statement costs no request and gets
  // an error that names the status.
  if (!payment->shouldHaveDetails()) {
    if (auto owner = presenter()) {
      owner->didFailRequestPaymentDetails(PaymentSummaryError::noDetailsErrorForStatus(payment->formatedStatus()));
    }
    return;
  }
  // The request keeps the interactor until its answer.
  auto self = shared_from_this();
  dataManager()->getPaymentDetailsForPayment(
      payment, [self](const std::shared_ptr<KVMerchantPayment>& detailed, const KVPaymentAPIClient::Error& error) {
        auto owner = self->presenter();
        // A null payment alone decides that the request failed; the error may be missing too, and
        // then the cause stays null.
        if (!detailed) {
          std::shared_ptr<const foundation::DomainError> cause;
          if (error) cause = std::make_shared<const foundation::DomainError>(*error);
          if (owner) owner->didFailRequestPaymentDetails(PaymentSummaryError::paymentDetailErrorWithError(cause));
          return;
        }
        // Computed even without a presenter: the sums belong in the store either way.
        auto entry = self->createPaymentWithDetailsDisplayObject(detailed);
        if (owner) owner->didReceivePaymentDetails(entry);
      });
}

// --- the statement

std::shared_ptr<MTPaymentHistoryEntryDO> PaymentSummaryInteractor::createPaymentWithDetailsDisplayObject(
    const std::shared_ptr<KVMerchantPayment>& payment) {
  if (!payment) return nullptr;
  const auto items = payment->itemPayments();
  // 1. Option and deal amounts from their items.
  for (const auto& item : items) {
    // On one option, an invoice of 900 and a credit of 200 add 900 - 200 = 700.
    const std::int64_t signedAmount = item->isInvoiceValue() ? item->amountValue() : -item->amountValue();
    auto option = item->optionPayment();
    // An item of no option adds to no sum here; it is listed under step 3 instead.
    if (!option) continue;
    // Adds to the amount the record already holds, so the result equals the sum of the items only
    // if option and deal start at zero.
    option->setAmountValue(option->amountValue() + signedAmount);
    // The items of an option are taken to share a currency; if they differ, the last one handled
    // sets it. No conversion takes place.
    option->setCurrencyCode(item->currency());
    if (auto deal = option->dealPayment()) {
      deal->setAmountValue(deal->amountValue() + signedAmount);
      deal->setCurrencyCode(item->currency());
    }
  }
  // 2. The deals subtotal.
  auto deals = payment->dealPayments();
  std::int64_t subtotal = 0;
  // Must follow step 1, as it reads the deal amounts written there. Items of no option are not
  // part of this subtotal.
  for (const auto& deal : deals) subtotal += deal->amountValue();
  payment->setDealsSubtotalAmountValue(subtotal);

  // 3. Items of no option.
  std::vector<std::shared_ptr<KVItemPayment>> others;
  for (const auto& item : items) {
    if (!item->optionPayment()) others.push_back(item);
  }
  std::sort(others.begin(), others.end(), [this](const auto& a, const auto& b) { return itemPaymentPrecedes(*a, *b); });
  MTPaymentHistoryEntryDO::Items otherObjects;
  for (const auto& item : others) otherObjects.push_back(itemDisplayObject(*item));

  // 4. Deals.
  MTPaymentHistoryEntryDO::Deals dealObjects;
  // A payment without deals is valid: it is logged as information and the entry gets an empty deal
  // list.
  if (deals.empty()) {
    KXSplunk::recordLogWithMessage("Statement " + payment->statementId().value_or("") +
                                       " doesn't have deal related payments",
                                   "Info", __FILE__, "createPaymentWithDetailsDisplayObject");
  } else {
    std::sort(deals.begin(), deals.end(), [this](const auto& a, const auto& b) { return dealPaymentPrecedes(*a, *b); });
    for (const auto& deal : deals) dealObjects.push_back(dealDisplayObject(*deal));
  }
  return MTPaymentHistoryEntryDO::statementEntryForPayment(*payment, payment->dealsSubtotalAmountValue(),
                                                           std::move(dealObjects), std::move(otherObjects));
}

std::shared_ptr<PaymentSummaryDealDO> PaymentSummaryInteractor::dealDisplayObject(const KVDealPayment& deal) const {
  // The sort works on a local list, so the order of the deal's own options is left alone.
  auto options = deal.optionPayments();
  std::sort(options.begin(), options.end(),
            [this](const auto& a, const auto& b) { return optionPaymentPrecedes(*a, *b); });
  PaymentSummaryDealDO::Options optionObjects;
  for (const auto& option : options) optionObjects.push_back(optionDisplayObject(*option));
  // The amount is the sum from step 1. A missing title shows as "--" and a missing currency counts
  // as "USD"; the same fallbacks apply to options.
  return std::make_shared<PaymentSummaryDealDO>(deal.title().value_or("--"), deal.amountValue(),
                                                deal.currencyCode().value_or("USD"), deal.launchDate(),
                                                std::move(optionObjects));
}

std::shared_ptr<PaymentSummaryOptionDO> PaymentSummaryInteractor::optionDisplayObject(
    const KVOptionPayment& option) const {
  auto items = option.itemPayments();
  // The same order as for items of no option, so invoices come before credits in both lists.
  std::sort(items.begin(), items.end(), [this](const auto& a, const auto& b) { return itemPaymentPrecedes(*a, *b); });
  PaymentSummaryOptionDO::Items itemObjects;
  for (const auto& item : items) itemObjects.push_back(itemDisplayObject(*item));
  return std::make_shared<PaymentSummaryOptionDO>(option.title().value_or("--"), option.amountValue(),
                                                  option.currencyCode().value_or("USD"), std::move(itemObjects));
}

std::shared_ptr<MTPaymentSummaryItemDO> PaymentSummaryInteractor::itemDisplayObject(const KVItemPayment& item) {
  // The amount is passed without a sign change, beside the invoice flag; negating a credit here
  // would make formatItem() turn it back to positive.
  return std::make_shared<MTPaymentSummaryItemDO>(
      item.reasonCode().value_or(""), item.isInvoiceValue(), item.amountValue(), item.currency().value_or("USD"),
      item.amountAverageTakenValue(), item.currencyAverageTaken().value_or("--"), item.paymentPercentageValue(),
      item.unitCountValue(), item.paymentNumberValue());
}

// --- orders

bool PaymentSummaryInteractor::titlePrecedes(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // The root locale keeps the order the same whatever language the user has set. The collator is
  // built once and shared by all calls.
  static const foundation::Collator collator(foundation::Locale::root(), foundation::Collator::Strength::Tertiary);
  // A missing title compares as empty text. The reference keeps the temporary string alive until
  // the function ends.
  const std::string& left = a ? *a : std::string();
  const std::string& right = b ? *b : std::string();
  if (const int order = collator.compare(left, right); order != 0) return order < 0;
  // Titles that the collator finds equal but that differ in their bytes still get a fixed order;
  // identical ones precede neither way, as the sort requires.
  return left < right;
}

bool PaymentSummaryInteractor::dealPaymentPrecedes(const KVDealPayment& a, const KVDealPayment& b) const {
  const auto first = a.launchDate();
  const auto second = b.launchDate();
  // Dated deals by date, the later first; a deal without a date after every dated one (by title
  // alone, it would make a cycle with dated deals, and the sort needs a strict weak order).
  if (first && second && *first != *second) return *first > *second;
  // Reached with equal dates, no dates or just one; in the last case the dated deal goes first.
  if (first.has_value() != second.has_value()) return first.has_value();
  // Equal dates, or none on either side, leave the title to decide.
  return titlePrecedes(a.title(), b.title());
}

bool PaymentSummaryInteractor::optionPaymentPrecedes(const KVOptionPayment& a, const KVOptionPayment& b) const {
  return titlePrecedes(a.title(), b.title());
}

bool PaymentSummaryInteractor::itemPaymentPrecedes(const KVItemPayment& a, const KVItemPayment& b) const {
  // Invoices come before credits whatever their amounts, so an invoice of 50 precedes a credit of
  // 900.
  if (a.isInvoiceValue() != b.isInvoiceValue()) return a.isInvoiceValue();
  // Within a kind the larger stored amount goes first. Equal amounts precede neither way, and
  // std::sort promises no particular order between them.
  return a.amountValue() > b.amountValue();
}
