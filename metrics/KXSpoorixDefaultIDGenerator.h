#pragma once

#include "metrics/KXMetricsProtocols.h"

// New random lower-case UUIDs for every identifier; the device id is the vendor identifier.
class KXSpoorixDefaultIDGenerator : public KXMetricsIDGeneratorProtocol {
 public:
  std::string eventID() override;
  std::string trackingInitPageIdWithPageType(const std::string& pageType) override;
  std::string trackingInitPageId() override;
  std::string sessionID() override;
  std::string randomID() override;
  std::string deviceID() override;
};
