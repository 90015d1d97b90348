#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Validated/MTValidatedDataManager.h"
#include "Source/redemption/Validated/MTValidatedInteractorInputProtocol.h"
#include "Source/redemption/Validated/MTValidatedInteractorOutputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

class KVVoucher;

// The validated module's interactor: shows vouchers that were validated already, validates
// search hits first, redeems one voucher with its bill and tip, and attaches a bill and tip to
// an earlier redemption. Failures become the module's errors (513, 514). Requests under way hold
// the interactor; answers reach the presenter only while it is there.
class MTValidatedInteractor
    : public MTInteractor<MTValidatedInteractorOutputProtocol, MTValidatedDataManagerInputProtocol>,
      public MTValidatedInteractorInputProtocol,
      public std::enable_shared_from_this<MTValidatedInteractor> {
 public:
  using DataManager = MTValidatedDataManager;

  void requestValidatedVouchersWithIds(const std::vector<std::string>& voucherIds) override;
  void requestRedeemVoucher(const std::string& voucherId, std::int64_t totalAmount, std::int64_t tipAmount) override;
  void requestEditRedeemedVoucher(const std::string& voucherId, std::int64_t totalAmount,
                                  std::int64_t tipAmount) override;

  // 0 used, 1 expired, 2 expired but keeps its paid value, 3 valid, 4 payment problem.
  static long mt_statusForVoucher(const KVVoucher& voucher);
  static std::optional<MTValidatedDO> mt_createDisplayVoucher(const std::shared_ptr<KVVoucher>& voucher);
  static std::vector<MTValidatedDO> mt_createDisplayVouchers(const std::vector<std::shared_ptr<KVVoucher>>& vouchers);
  // The identifiers naming search hits, and those naming vouchers.
  static std::vector<std::string> mt_filterVoucherSearchIds(const std::vector<std::string>& voucherIds);
  static std::vector<std::string> mt_filterVoucherIds(const std::vector<std::string>& voucherIds);

 private:
  void mt_fetchVouchers(const std::vector<std::string>& voucherIds);
  void mt_validateVoucherSearchs(const std::vector<std::string>& searchIds);
};
