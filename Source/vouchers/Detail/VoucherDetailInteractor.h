#pragma once

#include <memory>

#include "Source/shell/module/MTInteractor.h"
#include "Source/vouchers/Detail/VoucherDetailDataManager.h"
#include "Source/vouchers/Detail/VoucherDetailProtocols.h"

// Loads the voucher and sends bill and tip edits; every answer becomes a display object or a
// VoucherDetailError. An answer after the presenter is gone is dropped.
class VoucherDetailInteractor
    : public MTInteractor<VoucherDetailInteractorOutputProtocol, VoucherDetailDataManagerProtocol>,
      public VoucherDetailInteractorInputProtocol,
      public std::enable_shared_from_this<VoucherDetailInteractor> {
 public:
  using DataManager = VoucherDetailDataManager;

  void requestVoucherDetail(const std::string& voucherUUID) override;
  void requestUpdateBillTotal(const std::string& voucherUUID, std::int64_t bill, std::int64_t tip) override;

  // The display object of a stored voucher, by its list status.
  static std::shared_ptr<VoucherDetailDO> displayObjectFromVoucher(const KVVoucher& voucher);
};
