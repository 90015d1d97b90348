#include "Source/account/Support/UIDeviceSupportInfo.h"

#include <sys/utsname.h>

#include "Source/shell/KVFormat.h"
#include "Source/shell/UIDeviceRedemption.h"

std::string UIDeviceSupportInfo::hardwareMachine() {
  struct utsname name {};
  if (::uname(&name) != 0) return {};
  return name.machine;
}

std::string UIDeviceSupportInfo::formattedSupportInfo() {
  return KVFormat::format("Device type: %@\nOS version: %@\n", {hardwareMachine(), UIDeviceRedemption::systemVersion()});
}
