/*
 * Loads payments page by page through the data manager, keeps the displayable ones in payments_
 * and serves them as entry objects by row. An answer passes through handlePage, which updates the
 * rows before it calls the completion, so a caller that reads the count there already sees the new
 * page. resetContent only raises a flag, which the next received list acts on and clears.
 */
#include "Source/payments/History/MTPaymentHistoryInteractor.h"

#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/payments/History/MTPaymentHistoryErrorRecovererProtocol.h"
#include "Source/tracking/Tracking.h"

void MTPaymentHistoryInteractor::requestPage(unsigned long page, const std::string&, PageCompletion completion) {
  auto manager = dataManager();
  // Without a data manager the completion is called within this call, and the absent list alone
  // makes it a failure.
  if (!manager) {
    handlePage(page, std::nullopt, std::nullopt, completion);
    return;
  }
  // The request keeps the interactor until its answer.
  auto self = shared_from_this();
  manager->getPaymentsPage(static_cast<int>(page), kPageSize,
                           [self, page, completion](const std::optional<KVPaymentAPIClient::Payments>& payments,
                                                    const KVPaymentAPIClient::Error& error) {
                             self->handlePage(page, payments, error, completion);
                           });
}

void MTPaymentHistoryInteractor::handlePage(unsigned long page,
                                            const std::optional<KVPaymentAPIClient::Payments>& payments,
                                            const KVPaymentAPIClient::Error& error, const PageCompletion& completion) {
  std::vector<std::shared_ptr<KVMerchantPayment>> shown;
  if (payments) {
    for (const auto& payment : *payments) {
      // Null and hidden payments are dropped, so a page can add fewer rows than it brought: 25
      // received with 3 hidden adds 22.
      if (payment && payment->shouldBeDisplayed()) shown.push_back(payment);
    }
    // A pending reset replaces the rows only once a list came back.
    if (resetContent_) {
      payments_.clear();
      resetContent_ = false;
    }
    payments_.insert(payments_.end(), shown.begin(), shown.end());
  }
  // The rows are already updated here; without a completion only the tracking and the error are
  // skipped.
  if (!completion) return;
  if (page >= 2) Tracking::GASendEventWithCategory("PAYMENTS", "SEE_MORE", std::nullopt, static_cast<long long>(page));
  std::optional<MTAbstractError> failure;
  if (!payments || error) {
    std::shared_ptr<MTPaymentHistoryErrorRecovererProtocol> recoverer;
    if (auto owner = presenter()) {
      recoverer = std::dynamic_pointer_cast<MTPaymentHistoryErrorRecovererProtocol>(owner->getErrorRecoverer());
    }
    std::shared_ptr<const foundation::DomainError> underlying;
    if (error) underlying = std::make_shared<const foundation::DomainError>(*error);
    failure = MTPaymentHistoryError::paymentsListingErrorWithError(underlying, recoverer);
  }
  // The second flag looks at the received list, not at the rows kept from it: a page of 25 hidden
  // payments still gives true, an empty list gives false.
  completion(payments.has_value(), payments && !payments->empty(), failure);
}

long MTPaymentHistoryInteractor::numberOfObjectsInSection(long, const std::optional<std::string>&) {
  return static_cast<long>(payments_.size());
}

std::any MTPaymentHistoryInteractor::objectAtIndex(long index, long, const std::optional<std::string>&) {
  // An index out of range gives an empty any, which callers notice when their any_cast yields
  // null.
  if (index < 0 || index >= static_cast<long>(payments_.size())) return {};
  return MTPaymentHistoryEntryDO::listEntryForPayment(*payments_[static_cast<std::size_t>(index)]);
}

void MTPaymentHistoryInteractor::resetContent(const std::optional<std::string>&) { resetContent_ = true; }

std::any MTPaymentHistoryInteractor::getObjectWithId(const std::string& identifier, const std::optional<std::string>&,
                                                     std::optional<MTAbstractError>& error) {
  auto manager = dataManager();
  // The lookup asks the data manager, not payments_, so it does not depend on which rows are
  // loaded.
  auto payment = manager ? manager->getPaymentWithId(identifier) : nullptr;
  if (!payment) {
    error = MTPaymentHistoryError::genericError(nullptr, nullptr, {});
    return {};
  }
  return MTPaymentHistoryEntryDO::listEntryForPayment(*payment);
}

bool MTPaymentHistoryInteractor::isUSAPI() {
  auto manager = dataManager();
  return manager && manager->isUSAPI();
}
