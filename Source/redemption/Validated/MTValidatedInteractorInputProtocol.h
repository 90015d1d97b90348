#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the validated presenter asks of its interactor. Identifiers are object-store local
// identifiers of vouchers or of name-search hits; amounts are cents.
class MTValidatedInteractorInputProtocol {
 public:
  virtual ~MTValidatedInteractorInputProtocol() = default;
  virtual void requestValidatedVouchersWithIds(const std::vector<std::string>& voucherIds) = 0;
  virtual void requestRedeemVoucher(const std::string& voucherId, std::int64_t totalAmount, std::int64_t tipAmount) = 0;
  virtual void requestEditRedeemedVoucher(const std::string& voucherId, std::int64_t totalAmount,
                                          std::int64_t tipAmount) = 0;
};
