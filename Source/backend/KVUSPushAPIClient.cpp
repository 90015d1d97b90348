#include "Source/backend/KVUSPushAPIClient.h"

KVAPIClient::Task KVUSPushAPIClient::registerPushForChannels(const std::vector<std::string>& channels, const std::string& token,
                                                RegistrationCompletion completion) {
  auto maker = createKVAPIPath()("v2/merchants");
  maker->appendRequiredPathComponent(merchantUUID(), "merchant UUID")
      .appendPathComponent("mobile")
      .appendPathComponent("devices")
      .appendRequiredPathComponent(deviceId(), "device identifier")
      .appendPathComponent("registration");
  return registerPushForPath(maker, JSONParamsForChannels(channels, token), std::move(completion));
}
