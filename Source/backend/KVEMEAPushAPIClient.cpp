#include "Source/backend/KVEMEAPushAPIClient.h"

void KVEMEAPushAPIClient::registerPushForChannels(const std::vector<std::string>& channels, const std::string& token,
                                                  RegistrationCompletion completion) {
  auto maker = createKVAPIPath()("v2");
  appendCountryCodePathPart(*maker)
      .appendPathComponent("merchants")
      .appendRequiredPathComponent(merchantUUID(), "merchant UUID")
      .appendPathSegments("mobile/devices")
      .appendRequiredPathComponent(deviceId(), "device identifier")
      .appendPathComponent("registration");
  registerPushForPath(maker, JSONParamsForChannels(channels, token), std::move(completion));
}
