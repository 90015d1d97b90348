/*
 * Builds version texts from a bundle's short version and build number. Each function reads the
 * bundle at the call and keeps nothing, and the arguments fill the "%@" places in order.
 */
#include "Source/shell/NSBundleRedemption.h"

#include "Source/shell/KVFormat.h"

std::string NSBundleRedemption::shortVersion(const foundation::Bundle& bundle) {
  return bundle.shortVersionString();
}

std::string NSBundleRedemption::humanVersion(const foundation::Bundle& bundle) {
  return KVFormat::format("v%@-%@", {bundle.shortVersionString(), bundle.buildVersion()});
}

std::string NSBundleRedemption::trackingVersion(const foundation::Bundle& bundle) {
  return KVFormat::format("%@-%@", {bundle.shortVersionString(), bundle.buildVersion()});
}
