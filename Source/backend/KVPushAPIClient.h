#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "Source/backend/KVPathMaker.h"
#include "platform/foundation/DomainError.h"

// The push family: tells the back end which push channels this device wants for the logged-in
// merchant, with the device's push token. No channels unregisters the device.
class KVPushAPIClient : public KVAPIClient {
 public:
  // (success, error)
  using RegistrationCompletion = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVPushAPIClient> APIClientForPlatform(int platform);

  // Never re-logs in: a 401 ends with 6000, no token in the session with 14000.
  Task registerPushForChannels(const std::vector<std::string>& channels, const std::string& token,
                               RegistrationCompletion completion);

  // Where this device's registration for the client's business lives, without the host and the
  // query: what the back end keys a registration by. None when a part it needs is missing.
  std::optional<std::string> registrationPath() const;

  // The body: "device_type", "device_token", "app_protocol", "app_version", "channels" (the names
  // joined by ",") and "locale", all six always present, all texts.
  Json JSONParamsForChannels(const std::vector<std::string>& channels, const std::string& token) const;

 protected:
  KVPushAPIClient() = default;

  // The back end's form of the registration's path.
  virtual std::shared_ptr<KVPathMaker> registrationPathMaker() const = 0;
};
