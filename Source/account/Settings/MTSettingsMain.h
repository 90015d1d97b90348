#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/account/Settings/KVSettingsProtocol.h"

class KVConfiguration;

// The tablet's main settings page: the user, the merchant, the redemption location text, the
// About page and, while a server override is set, the server in use. It reads the current
// configuration each time.
class MTSettingsMain : public KVSettingsProtocol {
 public:
  MTSettingsMain();

  std::vector<ui::FormField> fields() override;
  ui::FormValue valueForKey(const std::string& key) const override;
  void setValueForKey(const std::string& key, const ui::FormValue& value) override;
  std::optional<std::string> fieldDescription(const std::string& key) override;
  void persist() override;

  const std::string& location() const { return location_; }
  void setLocation(std::string location) { location_ = std::move(location); }
  std::optional<std::string> userFieldDescription() const;
  std::optional<std::string> merchantFieldDescription() const;
  std::optional<std::string> ENVFieldDescription() const;

 protected:
  virtual std::shared_ptr<KVConfiguration> currentConfiguration() const;
  // The phone's change-merchant and log-out rows.
  virtual bool hasAccountRows() const { return false; }

 private:
  std::string location_;
};
