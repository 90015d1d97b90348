#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"

class KVGroundControlInfo;

// The remote status client: one plain GET, without authorisation, of
// "https://<status host>/mx/v1/mobile/groundcontrol" through a session of its own, whose answer
// says whether this version must or should be updated and which experiments apply. The request
// is the same on both platforms.
class KVGroundControlAPIClient : public KVAPIClient {
 public:
  using Completion = std::function<void(const std::shared_ptr<KVGroundControlInfo>& info,
                                        const std::optional<foundation::DomainError>& error)>;

  static constexpr const char* kGroundControlPath = "/mx/v1/mobile/groundcontrol";
  static constexpr const char* kEnvironment = "ios-merchant";

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVGroundControlAPIClient> APIClientForPlatform(int platform);

  // The status service's host: "host", "host:port" or an "https://" base address. Nothing: the
  // information dictionary's "KVStatusServiceHost".
  static void setStatusServiceHost(std::optional<std::string> host);
  // "https://<host>" without a trailing "/"; nothing when no usable host is configured.
  static std::optional<std::string> statusServiceBaseURL();

  // Completes once, on the main queue: (info, nothing) or (nothing, error). Without a country
  // (neither the configuration's nor a stored one) nothing is sent and nothing is called.
  void getGroundControlWithOnCompletion(Completion completion);

  // The application country's API code, else the stored country identifier.
  std::optional<std::string> kv_countryCode() const;
  // The application user's identifier, else the stored user identifier.
  std::optional<std::string> kv_userId() const;
  static std::string kv_environment() { return kEnvironment; }
  // The full address of the request, or nothing without a country or a status host.
  std::optional<std::string> groundControlURL() const;

  // What an answer means for the running version (JSON object, or anything else read as an
  // answer without update and experiments).
  std::shared_ptr<KVGroundControlInfo> groundControlInfoFromResponse(const std::optional<Json>& response) const;

 protected:
  KVGroundControlAPIClient() = default;
  // "CFBundleShortVersionString" of the application.
  virtual std::optional<std::string> currentVersionText() const;
};
