#pragma once

#include <cstdint>
#include <memory>

class KVBillAddView;
class KVVoucher;

// A bill total and tip in minor units.
struct KVBillAmounts {
  std::int64_t bill = 0;
  std::int64_t tip = 0;
};

// The screen that holds the bill entry: it shows its keyboard and names the voucher.
class KVBillAddViewDelegate {
 public:
  virtual ~KVBillAddViewDelegate() = default;
  virtual void willEditTotalBill(KVBillAddView& view) = 0;
  virtual void willEditTipBill(KVBillAddView& view) = 0;
  virtual std::shared_ptr<KVVoucher> voucherForUpdate() = 0;
  // Where typed amounts go: null for the voucher itself; else amounts the screen keeps apart from
  // the stored voucher, which holds only what the back end stored.
  virtual KVBillAmounts* typedAmounts() { return nullptr; }
};
