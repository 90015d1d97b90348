#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DomainError.h"

class KVVoucher;
class KVVoucherSearch;
namespace net {
class DataTask;
}

// What the redeem interactor asks of its data manager: the redemption preferences, camera
// access, the search by customer name, local look-ups and validation.
class MTRedeemDataManagerInputProtocol {
 public:
  using VoucherHandler = std::function<void(const std::shared_ptr<KVVoucher>& voucher,
                                            const std::optional<foundation::DomainError>& error)>;
  using SearchCompletion =
      std::function<void(const std::optional<std::vector<std::shared_ptr<KVVoucherSearch>>>& vouchers,
                         const std::optional<foundation::DomainError>& error)>;

  virtual ~MTRedeemDataManagerInputProtocol() = default;

  // Entry mode of the redeem screen: 1 scan, 2 code, 3 name (1 when none is stored).
  virtual void setRedemptionMode(long mode) = 0;
  virtual long redemptionMode() = 0;
  // The platform's answer reaches the completion on the main queue; an empty completion is not called.
  virtual void requestAccessForVideoMediaType(std::function<void(bool granted)> completion) = 0;
  virtual bool isMerchantbyNameEnabled() = 0;
  // 2 number pad, 1 full keyboard; none stored reads 2 on the US platform and 1 elsewhere.
  virtual long lastKeyboardType() = 0;
  virtual void setKeyboardType(long type) = 0;
  // 2 front camera, 1 back camera, 0 none stored.
  virtual long lastCameraType() = 0;
  virtual void setCameraType(long type) = 0;
  // 1 redeem on scan, 2 verify only, 0 none stored.
  virtual long lastScanMode() = 0;
  virtual void setScanMode(long mode) = 0;
  virtual bool autoRedeemWarningShown() = 0;
  virtual void setAutoRedeemWarningShown(bool shown) = 0;
  virtual bool isUSAPI() const = 0;
  // The voucher client's search by one word of the customer's name; the request's task, or none.
  virtual std::shared_ptr<net::DataTask> getVouchersWithQuery(const std::string& query, SearchCompletion completion) = 0;
  // The stored voucher with the main code (and the customer code, when given), or none.
  virtual std::shared_ptr<KVVoucher> getVoucherWithMainCode(const std::string& mainCode,
                                                            const std::optional<std::string>& customerCode,
                                                            std::string* error) = 0;
  // Receives every validation answer until replaced.
  virtual void setVoucherValidationHandler(VoucherHandler handler) = 0;
  virtual void validateVoucherWithMainCode(const std::string& mainCode, const std::optional<std::string>& secondaryCode,
                                           const std::optional<std::string>& dealId) = 0;
};
