#pragma once

#include <functional>
#include <string>

#include <cstdint>
#include <memory>

// Facts about the device that the user object of every record carries. The providers can be
// replaced (the application wires its device settings in, tests give fixed values); their values
// are read once and kept until the providers change, so a record does not re-read the system.
struct KXDeviceFacts {
  std::function<std::string()> vendorIdentifier;  // UUID text, any case
  std::function<std::string()> systemVersion;
  std::function<std::string()> hardwareModel;      // "hw.machine"
  std::function<std::string()> carrierName;        // empty when there is none
  std::function<std::string()> bundleIdentifier;

  // The providers in use (the platform's by default).
  static KXDeviceFacts current();
  // Replaces the providers; an empty function keeps the platform's.
  static void setCurrent(KXDeviceFacts facts);
  static KXDeviceFacts platformDefaults();

  // The values of the providers in use, read once per change of providers.
  struct Values {
    std::string vendorIdentifier;
    std::string systemVersion;
    std::string hardwareModel;
    std::string carrierName;
    std::string bundleIdentifier;
  };
  static std::shared_ptr<const Values> values();
  // Changes with every setCurrent(): what was built from the values is stale.
  static std::uint64_t generation();
};
