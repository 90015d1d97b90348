#pragma once

#include <memory>

#include "Source/redemption/KVRedemptionController.h"
#include "Source/redemption/Redeem/MTRedeemDataManagerInputProtocol.h"
#include "Source/redemption/Redeem/MTRedeemError.h"
#include "Source/shell/module/MTDataManager.h"

// The redeem module's data manager: the merchant's redemption preferences (basic store and
// configuration manager), camera access, the search by customer name, local voucher look-ups,
// and validation through its own redemption controller. Every validation result is reported to
// analytics ("REDEMPTION" / "VALIDATE_RESULT" with a label of the outcome, never a code) before
// the validation handler hears of it.
class MTRedeemDataManager : public MTDataManager<MTRedeemError>,
                            public MTRedeemDataManagerInputProtocol,
                            public KVRedemptionControllerDelegate,
                            public std::enable_shared_from_this<MTRedeemDataManager> {
 public:
  MTRedeemDataManager();
  ~MTRedeemDataManager() override;

  // Its delegate is this data manager once the data manager is shared.
  const std::shared_ptr<KVRedemptionController>& redemptionController();

  // MTRedeemDataManagerInputProtocol
  void setRedemptionMode(long mode) override;
  long redemptionMode() override;
  void requestAccessForVideoMediaType(std::function<void(bool granted)> completion) override;
  bool isMerchantbyNameEnabled() override;
  long lastKeyboardType() override;
  void setKeyboardType(long type) override;
  long lastCameraType() override;
  void setCameraType(long type) override;
  long lastScanMode() override;
  void setScanMode(long mode) override;
  bool autoRedeemWarningShown() override;
  void setAutoRedeemWarningShown(bool shown) override;
  bool isUSAPI() const override { return MTAbstractDataManager::isUSAPI(); }
  std::shared_ptr<net::DataTask> getVouchersWithQuery(const std::string& query, SearchCompletion completion) override;
  std::shared_ptr<KVVoucher> getVoucherWithMainCode(const std::string& mainCode,
                                                    const std::optional<std::string>& customerCode,
                                                    std::string* error) override;
  void setVoucherValidationHandler(VoucherHandler handler) override;
  void validateVoucherWithMainCode(const std::string& mainCode, const std::optional<std::string>& secondaryCode,
                                   const std::optional<std::string>& dealId) override;

  // Redemption answers go here; this module never redeems.
  void setVoucherRedeemHandler(VoucherHandler handler) { voucherRedeemHandler_ = std::move(handler); }

  // KVRedemptionControllerDelegate
  void didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;

 private:
  std::shared_ptr<KVRedemptionController> redemptionController_;
  VoucherHandler voucherValidationHandler_;
  VoucherHandler voucherRedeemHandler_;
};
