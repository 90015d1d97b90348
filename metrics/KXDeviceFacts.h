#pragma once

#include <functional>
#include <string>

// Facts about the device that the user object of every record carries. Each is read afresh for
// every record; the providers can be replaced (the application wires its device settings in,
// tests give fixed values).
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
};
