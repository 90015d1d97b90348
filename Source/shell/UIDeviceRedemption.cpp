/*
 * Compares version texts as decimal numbers; the system's own text comes from a replaceable
 * provider kept under a mutex.
 */
#include "Source/shell/UIDeviceRedemption.h"

#include <mutex>

#include "platform/foundation/Text.h"

namespace {

std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}

std::function<std::string()>& providerSlot() {
  static std::function<std::string()> provider;
  return provider;
}

}  // namespace

bool UIDeviceRedemption::osMinorVersionIsAtLeast(const std::string& version) {
  return osMinorVersionIsAtLeast(version, systemVersion());
}

bool UIDeviceRedemption::osMinorVersionIsAtLeast(const std::string& version, const std::string& systemVersion) {
  // Later parts do not count: "10.3.1" against "10.3.2" compares 10.3 with 10.3 and passes.
  return foundation::Text::doubleValue(systemVersion) >= foundation::Text::doubleValue(version);
}

void UIDeviceRedemption::setSystemVersionProvider(std::function<std::string()> provider) {
  std::lock_guard lock(providerMutex());
  providerSlot() = std::move(provider);
}

std::string UIDeviceRedemption::systemVersion() {
  std::function<std::string()> provider;
  {
    std::lock_guard lock(providerMutex());
    // Copied under the lock but called after its release, so a provider may itself call
    // setSystemVersionProvider() without deadlock.
    provider = providerSlot();
  }
  return provider ? provider() : std::string("99.0");
}
