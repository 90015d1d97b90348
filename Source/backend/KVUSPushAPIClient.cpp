/*
 * Builds the registration path from the merchant UUID and the device id, both required, and
 * returns it without sending anything.
 */
#include "Source/backend/KVUSPushAPIClient.h"

std::shared_ptr<KVPathMaker> KVUSPushAPIClient::registrationPathMaker() const {
  auto maker = createKVAPIPath()("v2/merchants");
  maker->appendRequiredPathComponent(merchantUUID(), "merchant UUID")
      .appendPathComponent("mobile")
      .appendPathComponent("devices")
      .appendRequiredPathComponent(deviceId(), "device identifier")
      .appendPathComponent("registration");
  return maker;
}
