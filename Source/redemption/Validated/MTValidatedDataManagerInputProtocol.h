#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DomainError.h"

class KVVoucher;

// What the validated interactor asks of its data manager. Identifiers are object-store local
// identifiers; an identifier that no longer resolves is left out (arrays) or gives none.
class MTValidatedDataManagerInputProtocol {
 public:
  using VouchersCompletion = std::function<void(const std::vector<std::shared_ptr<KVVoucher>>& vouchers,
                                                const std::optional<foundation::DomainError>& error)>;
  using VoucherCompletion = std::function<void(const std::shared_ptr<KVVoucher>& voucher,
                                               const std::optional<foundation::DomainError>& error)>;

  virtual ~MTValidatedDataManagerInputProtocol() = default;
  virtual std::vector<std::shared_ptr<KVVoucher>> getVouchersWithIds(const std::vector<std::string>& voucherIds,
                                                                     std::string* error) = 0;
  virtual std::shared_ptr<KVVoucher> getVoucherWithId(const std::string& voucherId, std::string* error) = 0;
  // Puts the bill and tip (cents) on the voucher for its redemption; not saved.
  virtual std::shared_ptr<KVVoucher> updateVoucherWithId(const std::string& voucherId, std::int64_t totalAmount,
                                                         std::int64_t tipAmount, std::string* error) = 0;
  // Validates the codes of the search hits together; answers once with the vouchers found valid.
  virtual void validateVoucherSearchIds(const std::vector<std::string>& searchIds, VouchersCompletion completion) = 0;
  virtual void redeemVoucher(const std::shared_ptr<KVVoucher>& voucher, VoucherCompletion completion) = 0;
  virtual void editRedeemedVoucher(const std::shared_ptr<KVVoucher>& voucher, std::optional<std::int64_t> totalAmount,
                                   std::optional<std::int64_t> tipAmount, VoucherCompletion completion) = 0;
};
