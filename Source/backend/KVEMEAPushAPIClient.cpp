/*
 * Builds the registration path by adding the device identifier, a required component, between
 * "mobile/devices" and "registration" under the merchant path.
 */
#include "Source/backend/KVEMEAPushAPIClient.h"

#include "Source/backend/KVClientSupport.h"

std::shared_ptr<KVPathMaker> KVEMEAPushAPIClient::registrationPathMaker() const {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathSegments("mobile/devices")
      .appendRequiredPathComponent(deviceId(), "device identifier")
      .appendPathComponent("registration");
  return maker;
}
