#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemErrorRecovererProtocol.h"
#include "Source/redemption/Redeem/MTRedeemInteractor.h"
#include "Source/redemption/Redeem/MTRedeemInteractorInputProtocol.h"
#include "Source/redemption/Redeem/MTRedeemInteractorOutputProtocol.h"
#include "Source/redemption/Redeem/MTRedeemPresenterProtocol.h"
#include "Source/redemption/Redeem/MTRedeemUserDO.h"
#include "Source/redemption/Redeem/MTRedeemViewProtocol.h"
#include "Source/redemption/Validated/MTValidatedDelegateProtocol.h"
#include "Source/shell/module/MTPresenter.h"

// The redeem module: the merchant checks a voucher by typed code, by camera scan or by customer
// name. Validated vouchers, and the vouchers of a chosen customer, go on to the validated module
// (pushed, by the local identifiers of their entities); errors recover through MTRedeemError,
// whose recoveries call back here. The codes of the validation in hand are kept so that a
// recovery can complete them (customer code, deal identifier) and validate again.
class MTRedeemPresenter
    : public MTPresenter<MTRedeemPresenter, MTRedeemViewProtocol, MTRedeemInteractorInputProtocol>,
      public MTRedeemPresenterProtocol,
      public MTRedeemInteractorOutputProtocol,
      public MTRedeemErrorRecovererProtocol,
      public MTValidatedDelegateProtocol {
 public:
  using Interactor = MTRedeemInteractor;
  static std::optional<std::string> defaultStoryboardName() { return "MTRedeem"; }
  static constexpr const char* kVerifyEmailSceneIdentifier = "sb_verifyEmailView";
  // The platform's page of the application's settings.
  static constexpr const char* kApplicationSettingsURL = "app-settings:";

  // MTRedeemPresenterProtocol
  void eventUpdateView() override;
  void eventNameRedeemSelected() override;
  void eventUpdateVouchersQuery(const std::string& query, bool immediate) override;
  void eventValidateWithFirstName(const std::optional<std::string>& firstName,
                                  const std::optional<std::string>& lastName,
                                  const std::optional<std::string>& email,
                                  const std::optional<std::string>& hashName) override;
  void eventScanRedeemSelected() override;
  void eventUpdateTemporaryMainCode(const std::optional<std::string>& code) override;
  void eventUpdateTemporaryCustomerCode(const std::optional<std::string>& code) override;
  void eventUpdateTemporaryDealId(const std::optional<std::string>& dealId) override;
  void eventValidateTemporaryCodes() override;
  void eventUpdateRedeemOnScan(bool redeemOnScan) override;
  void eventUpdateFrontCamera(bool frontCamera) override;
  void eventScanUpdateView() override;
  void eventCodeRedeemSelected() override;
  void eventValidateMainCode(const std::string& code) override;
  bool eventDismissView() override { return MTAbstractPresenter::eventDismissView(); }

  // MTRedeemInteractorOutputProtocol
  std::shared_ptr<MTRedeemErrorRecovererProtocol> getRedeemErrorRecoverer() override;
  void didValidateVoucher(const MTRedeemVoucherDO& voucher) override;
  void didFailValidateVoucher(const std::optional<MTRedeemVoucherDO>& voucher, const MTRedeemError& error) override;
  void didQuery(const std::string& query, const std::vector<MTRedeemVoucherDO>& vouchers) override;
  void didFailQuery(const std::string& query, const MTRedeemError& error) override;

  // MTRedeemErrorRecovererProtocol
  bool eventRetry(const MTInvocation& invocation) override;
  bool eventRequestAccessForVideoAndRetry(const MTInvocation& invocation) override;
  bool eventOpenSettings() override;

  // MTValidatedDelegateProtocol
  void didRedeemVoucher(const std::string& voucherId) override;
  void didCancelRedemption() override;

  const std::optional<std::string>& tempMainCode() const { return tempMainCode_; }
  const std::optional<std::string>& tempCustomerCode() const { return tempCustomerCode_; }
  const std::optional<std::string>& tempDealId() const { return tempDealId_; }

  // One user per customer (the first voucher of a customer names it), sorted by formatted name.
  static std::vector<MTRedeemUserDO> mt_usersForVouchers(const std::vector<MTRedeemVoucherDO>& vouchers);

 private:
  void mt_pushValidatedModule(const std::vector<MTRedeemVoucherDO>& vouchers);
  void mt_popToRedeemScreen();
  void mt_clearTemporaryCodes();

  std::optional<std::string> tempMainCode_;
  std::optional<std::string> tempCustomerCode_;
  std::optional<std::string> tempDealId_;
};
