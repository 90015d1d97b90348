#pragma once

#include <optional>
#include <string>

// What the statement summary's presenter asks of its interactor. Each request answers once.
class PaymentSummaryInteractorInputProtocol {
 public:
  virtual ~PaymentSummaryInteractorInputProtocol() = default;
  // The payment alone (the title).
  virtual void requestPayment(const std::optional<std::string>& paymentId) = 0;
  // The payment's statement, fetched and summed.
  virtual void requestPaymentDetails(const std::optional<std::string>& paymentId) = 0;
};
