#include "Source/backend/KVEMEAPushAPIClient.h"

#include "Source/backend/KVClientSupport.h"

KVAPIClient::Task KVEMEAPushAPIClient::registerPushForChannels(const std::vector<std::string>& channels, const std::string& token,
                                                  RegistrationCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathSegments("mobile/devices")
      .appendRequiredPathComponent(deviceId(), "device identifier")
      .appendPathComponent("registration");
  return registerPushForPath(maker, JSONParamsForChannels(channels, token), std::move(completion));
}
