#pragma once

#include <optional>
#include <string>

// The redeem screens' events.
class MTRedeemPresenterProtocol {
 public:
  virtual ~MTRedeemPresenterProtocol() = default;
  // The settings display object to the view.
  virtual void eventUpdateView() = 0;
  virtual void eventNameRedeemSelected() = 0;
  // Typed text of the name search; `immediate` searches at once whatever the last word's length.
  virtual void eventUpdateVouchersQuery(const std::string& query, bool immediate) = 0;
  // A customer chosen by name (no e-mail), or by name and address; the hash name tells apart
  // customers who share a name.
  virtual void eventValidateWithFirstName(const std::optional<std::string>& firstName,
                                          const std::optional<std::string>& lastName,
                                          const std::optional<std::string>& email,
                                          const std::optional<std::string>& hashName) = 0;
  // Opens the scan option when the camera may be used, else tells why not.
  virtual void eventScanRedeemSelected() = 0;
  virtual void eventUpdateTemporaryMainCode(const std::optional<std::string>& code) = 0;
  virtual void eventUpdateTemporaryCustomerCode(const std::optional<std::string>& code) = 0;
  virtual void eventUpdateTemporaryDealId(const std::optional<std::string>& dealId) = 0;
  virtual void eventValidateTemporaryCodes() = 0;
  virtual void eventUpdateRedeemOnScan(bool redeemOnScan) = 0;
  virtual void eventUpdateFrontCamera(bool frontCamera) = 0;
  // The scan screen appears: the redeem-on-scan warning, once per installation.
  virtual void eventScanUpdateView() = 0;
  virtual void eventCodeRedeemSelected() = 0;
  // A typed or scanned code alone.
  virtual void eventValidateMainCode(const std::string& code) = 0;
  // Closes the module; false when the view cannot.
  virtual bool eventDismissView() = 0;
};
