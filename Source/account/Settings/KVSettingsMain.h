#pragma once

#include "Source/account/Settings/MTSettingsMain.h"

// The phone's main settings page: the tablet's rows plus change merchant and log out, on the
// configuration its screen hands it.
class KVSettingsMain : public MTSettingsMain {
 public:
  std::shared_ptr<KVConfiguration> configuration() const { return configuration_; }
  void setConfiguration(std::shared_ptr<KVConfiguration> configuration) { configuration_ = std::move(configuration); }

 protected:
  std::shared_ptr<KVConfiguration> currentConfiguration() const override { return configuration_; }
  bool hasAccountRows() const override { return true; }

 private:
  std::shared_ptr<KVConfiguration> configuration_;
};
