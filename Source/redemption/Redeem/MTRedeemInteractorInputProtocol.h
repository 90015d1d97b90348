#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemVoucherDO.h"

namespace net {
class DataTask;
}

// What the redeem presenter asks of its interactor.
class MTRedeemInteractorInputProtocol {
 public:
  virtual ~MTRedeemInteractorInputProtocol() = default;

  // Starts a name search (after a pause in typing unless immediate); false when the query is not
  // ready, in which case a search under way goes on.
  virtual bool requestVouchersWithQuery(const std::string& query, bool immediate) = 0;
  // The distinct e-mail addresses of the kept vouchers of that customer, sorted. The customer is
  // the hash name when there is one, else exactly that name among the vouchers without hash.
  virtual std::vector<std::string> getLastQueryEmailsForFirstName(const std::optional<std::string>& firstName,
                                                                  const std::optional<std::string>& lastName,
                                                                  const std::optional<std::string>& hashName) = 0;
  // The kept vouchers of that customer (and address, when given); reports the choice.
  virtual std::vector<MTRedeemVoucherDO> getLastQueryVouchersForFirstName(const std::optional<std::string>& firstName,
                                                                          const std::optional<std::string>& lastName,
                                                                          const std::optional<std::string>& email,
                                                                          const std::optional<std::string>& hashName) = 0;
  // The request of a query text while it runs.
  virtual std::shared_ptr<net::DataTask> taskForQuery(const std::string& query) = 0;
  // Asks the platform for camera access; the answer arrives on the main queue.
  virtual void requestAccessForVideoMediaType(std::function<void(bool granted)> completion) = 0;
  // 0 not determined, 1 restricted, 2 denied, 3 authorised.
  virtual long getAuthotizationStatusForVideoMediaType() = 0;
  virtual void validateVoucherWithMainCode(const std::string& mainCode, const std::optional<std::string>& secondaryCode,
                                           const std::optional<std::string>& dealId) = 0;
  virtual bool getIsUSAPI() = 0;
  virtual bool getRedeemNumPadKeyboard() = 0;
  virtual bool getFrontCamera() = 0;
  virtual void setFrontCamera(bool frontCamera) = 0;
  virtual bool getRedeemOnScan() = 0;
  virtual void setRedeemOnScan(bool redeemOnScan) = 0;
  // 1 scan, 2 code, 3 name; anything else reads and stores as 1. Scan reads as code on a machine
  // without a camera.
  virtual long getRedeemMode() = 0;
  virtual void setRedeemMode(long mode) = 0;
  virtual bool getIsMerchantbyNameEnabled() = 0;
  virtual bool getAutoRedeemWarningShown() = 0;
  virtual void setAutoRedeemWarningShown(bool shown) = 0;
};
