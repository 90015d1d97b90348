#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Validated/MTValidatedDelegateProtocol.h"
#include "Source/redemption/Validated/MTValidatedErrorRecovererProtocol.h"
#include "Source/redemption/Validated/MTValidatedInteractor.h"
#include "Source/redemption/Validated/MTValidatedInteractorInputProtocol.h"
#include "Source/redemption/Validated/MTValidatedInteractorOutputProtocol.h"
#include "Source/redemption/Validated/MTValidatedPresenterProtocol.h"
#include "Source/redemption/Validated/MTValidatedViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"

// The validated module: the vouchers that may be redeemed after a validation or a search by
// name, their bill and tip, the redemption, and the bill and tip attached to an earlier
// redemption when the back end says the voucher was redeemed before.
//
// Opened with the local identifiers of the vouchers or search hits to show (voucherIds) and a
// delegate, which it holds strongly and tells how the module ended. Progress shows on every
// request and hides on every answer.
class MTValidatedPresenter
    : public MTPresenter<MTValidatedPresenter, MTValidatedViewProtocol, MTValidatedInteractorInputProtocol>,
      public MTValidatedPresenterProtocol,
      public MTValidatedInteractorOutputProtocol,
      public MTValidatedErrorRecovererProtocol {
 public:
  using Interactor = MTValidatedInteractor;
  static std::optional<std::string> defaultStoryboardName() { return "MTValidated"; }

  const std::vector<std::string>& voucherIds() const { return voucherIds_; }
  void setVoucherIds(std::vector<std::string> voucherIds) { voucherIds_ = std::move(voucherIds); }

  // MTValidatedPresenterProtocol
  void eventUpdateView() override;
  void eventRedeemVoucher(const std::string& voucherId, std::int64_t totalAmount, std::int64_t tipAmount) override;
  std::shared_ptr<MTValidatedDelegateProtocol> delegate() const override { return delegate_; }
  void setDelegate(std::shared_ptr<MTValidatedDelegateProtocol> delegate) override { delegate_ = std::move(delegate); }

  // MTValidatedErrorRecovererProtocol
  void eventEditRedeemedVoucher(const std::string& voucherId, std::int64_t totalAmount, std::int64_t tipAmount) override;
  void eventCancelRedemption(const MTAbstractError& error) override;
  void eventRedemptionSeen(const std::string& voucherId) override;

  // MTValidatedInteractorOutputProtocol
  void didValidatedVouchers(const std::vector<MTValidatedDO>& vouchers) override;
  void didRedeemVoucher(const MTValidatedDO& voucher) override;
  void didFailRedeemVoucher(const std::optional<MTValidatedDO>& voucher, const MTValidatedError& error) override;
  void didEditRedeemedVoucher(const MTValidatedDO& voucher) override;
  void didFailEditRedeemedVoucher(const std::optional<MTValidatedDO>& voucher, const MTValidatedError& error) override;
  std::shared_ptr<MTValidatedErrorRecovererProtocol> getValidatedErrorRecoverer() override;

  // The texts the screen shows, filled in.
  static MTValidatedDO mt_formatValidatedDisplay(MTValidatedDO voucher);
  static std::vector<MTValidatedDO> mt_formatValidatedDisplays(std::vector<MTValidatedDO> vouchers);
  // The localisation key's text of a validated status.
  static std::string mt_formatStatus(long status);

 private:
  std::shared_ptr<MTValidatedDelegateProtocol> delegate_;
  std::vector<std::string> voucherIds_;
};
