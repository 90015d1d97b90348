#pragma once

#include "Source/shell/module/MTDataManager.h"
#include "Source/vouchers/Detail/VoucherDetailError.h"
#include "Source/vouchers/Detail/VoucherDetailProtocols.h"

// Finds the stored voucher, refreshes it from the back end by its codes and sends the edit of a
// redeemed voucher's bill and tip. Failures found before a request answer at once.
class VoucherDetailDataManager : public MTDataManager<VoucherDetailError>, public VoucherDetailDataManagerProtocol {
 public:
  static constexpr long kInvalidVoucherDataCode = 15001;

  std::shared_ptr<KVVoucher> fetchVoucherDetail(const std::string& voucherUUID) override;
  void getVoucherDetail(const std::string& voucherUUID, Completion completion) override;
  void updateBillTotal(const std::string& voucherUUID, std::int64_t bill, std::int64_t tip,
                       Completion completion) override;
};
