#pragma once

#include <memory>
#include <optional>
#include <string>

#include "metrics/KXMetricsProtocols.h"
#include "metrics/KXSpoorixDictionary.h"

// What the record generators read from the Spoorix facade.
class KXSpoorixRecordGeneratorDelegate {
 public:
  virtual ~KXSpoorixRecordGeneratorDelegate() = default;
  virtual std::optional<std::string> parentEventID() = 0;
  virtual std::optional<std::string> locationCountry() = 0;
  virtual std::optional<std::string> locationDivision() = 0;
  virtual std::shared_ptr<KXMetricsIDGeneratorProtocol> idGenerator() = 0;
  virtual std::string suiteVersion() = 0;
  virtual std::optional<std::string> appName() = 0;
  virtual std::optional<std::string> appVersion() = 0;
  virtual std::optional<std::string> platform() = 0;
  virtual std::optional<std::string> clientId() = 0;
  virtual std::optional<std::string> prefixForEventName() = 0;
  // 1 on the first start after installation, else 0.
  virtual int firstInstall() = 0;
  virtual int numberOfAppHasBeenStartedUp() = 0;
  virtual std::optional<std::string> currentChannel() = 0;
  virtual KXSpoorixDictionary userDictionary() = 0;
  virtual KXSpoorixDictionary sessionDictionary() = 0;
  virtual std::optional<KXSpoorixDictionary> currentPageDictionary() = 0;
};

// "<prefix>-<kind>" when a prefix is set (an empty prefix included), else the kind alone.
std::string KXEventNameWithPrefix(const std::string& kind, const std::optional<std::string>& prefix);
