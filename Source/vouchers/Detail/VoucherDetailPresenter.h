/*
 * Declares the presenter that sits between the voucher screen, the interactor and the voucher
 * list. The voucher id has to be set before eventViewReady, since loading and updating do nothing
 * without it. The event methods are called from the view's side and the did methods from the
 * interactor's, and both work on the same id and change flag.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/MTPresenter.h"
#include "platform/ui/ViewController.h"
#include "Source/vouchers/Detail/VoucherDetailInteractor.h"
#include "Source/vouchers/Detail/VoucherDetailProtocols.h"
#include "Source/vouchers/Tracking/VoucherListTracker.h"

// One voucher: loads it, expands its fine print, sends bill and tip edits, and tells the voucher
// list on return whether anything was changed.
class VoucherDetailPresenter
    : public MTPresenter<VoucherDetailPresenter, VoucherDetailViewProtocol, VoucherDetailInteractorInputProtocol>,
      public VoucherDetailPresenterProtocol,
      public VoucherDetailInteractorOutputProtocol {
 public:
  using Interactor = VoucherDetailInteractor;
  static constexpr const char* kStoryboardName = "VoucherDetail";
  static std::optional<std::string> defaultStoryboardName() { return std::string(kStoryboardName); }
  std::string className() const override { return "VoucherDetailPresenter"; }

  std::optional<std::string> voucherUUID() const override { return voucherUUID_; }
  // Stores the id without loading anything; loading starts with eventViewReady.
  void setVoucherUUID(const std::optional<std::string>& uuid) override { voucherUUID_ = uuid; }
  const std::shared_ptr<VoucherDetailDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<VoucherDetailDelegate> delegate) { delegate_ = std::move(delegate); }
  bool didChange() const { return didChange_; }

  void eventViewReady() override;
  void eventViewDidReturn() override;
  void eventExpandFinePrint(const std::shared_ptr<VoucherDetailDO>& voucher) override;
  void eventUpdateBillTotal(std::int64_t bill, std::int64_t tip) override;

  void didRequestVoucherDetail(const std::shared_ptr<VoucherDetailDO>& voucher) override;
  void didFailRequestVoucherDetail(const MTAbstractError& error) override;
  void didRequestUpdateBillTotal(const std::shared_ptr<VoucherDetailDO>& voucher) override;
  void didFailRequestUpdateBillTotal(const MTAbstractError& error) override;

  // Fills the display texts in place; the same object.
  static std::shared_ptr<VoucherDetailDO> formatDO(const std::shared_ptr<VoucherDetailDO>& voucher);

 private:
  // An empty id counts as no voucher, which guards both requests and makes it valid for them to
  // dereference voucherUUID_.
  bool hasVoucher() const { return voucherUUID_ && !voucherUUID_->empty(); }

  std::optional<std::string> voucherUUID_;
  VoucherListTracker tracker_;
  // Shared ownership: the presenter keeps the delegate alive for as long as it holds it. It may be
  // null, in which case going back reports nothing.
  std::shared_ptr<VoucherDetailDelegate> delegate_;
  // Turns true at the first successful bill update and is not reset, so a later failed update does
  // not hide the earlier change.
  bool didChange_ = false;
};
