#pragma once

#include <cstdint>
#include <memory>
#include <string>

class MTValidatedDelegateProtocol;

// The validated screen's events.
class MTValidatedPresenterProtocol {
 public:
  virtual ~MTValidatedPresenterProtocol() = default;
  // Sent each time the screen is about to appear: (re)loads the vouchers.
  virtual void eventUpdateView() = 0;
  // Amounts in cents.
  virtual void eventRedeemVoucher(const std::string& voucherId, std::int64_t totalAmount, std::int64_t tipAmount) = 0;
  virtual std::shared_ptr<MTValidatedDelegateProtocol> delegate() const = 0;
  virtual void setDelegate(std::shared_ptr<MTValidatedDelegateProtocol> delegate) = 0;
};
