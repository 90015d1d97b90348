#include "Source/account/Support/UIDeviceSupportInfo.h"

#include <sys/utsname.h>

#include "Source/shell/KVFormat.h"
#include "platform/foundation/SystemInfo.h"

std::string UIDeviceSupportInfo::hardwareMachine() {
  struct utsname name {};
  if (::uname(&name) != 0) return {};
  return name.machine;
}

std::string UIDeviceSupportInfo::formattedSupportInfo() {
  // The system this runs on, as it names itself: the version the application compares against
  // (UIDeviceRedemption) is a stand-in that keeps version warnings off, not something to report.
  return KVFormat::format("Device type: %@\nOS version: %@\n", {hardwareMachine(), foundation::SystemInfo::systemVersion()});
}
