#pragma once

#include <optional>
#include <string>

// What the statement summary's screen asks of its presenter.
class PaymentSummaryPresenterProtocol {
 public:
  virtual ~PaymentSummaryPresenterProtocol() = default;
  virtual const std::optional<std::string>& paymentId() const = 0;
  virtual void setPaymentId(std::optional<std::string> paymentId) = 0;
  // The view has loaded: ask for the payment.
  virtual void eventViewReady() = 0;
  // Ask for the statement.
  virtual void eventUpdateView() = 0;
};
