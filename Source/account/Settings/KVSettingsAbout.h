#pragma once

#include "Source/account/Settings/KVSettingsProtocol.h"

// The About page: version, country, vendor identifier, the legal line and the licences.
class KVSettingsAbout : public KVSettingsProtocol {
 public:
  static constexpr const char* kLegalLine = "© Kolvane Merchant Services. All rights reserved.";

  std::vector<ui::FormField> fields() override;
  std::optional<std::string> fieldDescription(const std::string& key) override;
  void persist() override {}
};
