#pragma once

#include <memory>

class KVBillAddView;
class KVVoucher;

// The screen that holds the bill entry: it shows its keyboard and names the voucher.
class KVBillAddViewDelegate {
 public:
  virtual ~KVBillAddViewDelegate() = default;
  virtual void willEditTotalBill(KVBillAddView& view) = 0;
  virtual void willEditTipBill(KVBillAddView& view) = 0;
  virtual std::shared_ptr<KVVoucher> voucherForUpdate() = 0;
};
