#pragma once

#include "Source/account/Settings/KVSettingsProtocol.h"

// The developer page: the server list and tweaks, then version, vendor identifier, push token
// and the forced server.
class KVSettingsDeveloper : public KVSettingsProtocol {
 public:
  std::vector<ui::FormField> fields() override;
  std::optional<std::string> fieldDescription(const std::string& key) override;
  void persist() override {}
};
