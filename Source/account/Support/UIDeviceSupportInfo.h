#pragma once

#include <string>

// The device lines of a support mail: "Device type: <machine>\nOS version: <version>\n" (the
// distribution's name and version). Only the hardware name and the system version: nothing that
// identifies the user.
class UIDeviceSupportInfo {
 public:
  static std::string formattedSupportInfo();
  // The hardware machine name (uname's machine).
  static std::string hardwareMachine();
};
