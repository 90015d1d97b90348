#pragma once

#include <memory>
#include <optional>

#include "Source/backend/model/KVConfiguration.h"

// The holder of the application's current configuration (country, server override, logged-in
// user, client identifier). This is the part the REST clients read; the rest of the manager
// (automatic login, modes, redemption settings) builds on it.
class KVConfigurationManager {
 public:
  static KVConfigurationManager& sharedMananger();

  // The configuration chosen with setConfiguration, else the first one in the store.
  std::shared_ptr<KVConfiguration> configuration() const;
  void setConfiguration(const std::shared_ptr<KVConfiguration>& configuration);

  const std::optional<KVConfigurationID>& configurationID() const { return configurationID_; }

 private:
  KVConfigurationManager() = default;
  std::optional<KVConfigurationID> configurationID_;
};
