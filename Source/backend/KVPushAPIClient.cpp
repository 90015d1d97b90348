/*
 * Sends the request that registers a push token for a list of channels, and gives the bare path of
 * that request to whoever needs to name the registration. Both work from registrationPathMaker,
 * which the platform's subclass supplies, so the path asked for and the path posted to come from
 * one place. The body is built here and is the same whichever subclass sends it.
 */
#include "Source/backend/KVPushAPIClient.h"

#include <algorithm>
#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEAPushAPIClient.h"
#include "Source/backend/KVUSPushAPIClient.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSBundleRedemption.h"

using foundation::Json;

std::shared_ptr<KVPushAPIClient> KVAPI::pushClient() { return clientForClass<KVPushAPIClient>(); }

std::shared_ptr<KVPushAPIClient> KVPushAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSPushAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAPushAPIClient>();
  return nullptr;
}

Json KVPushAPIClient::JSONParamsForChannels(const std::vector<std::string>& channels, const std::string& token) const {
  std::string joined;
  for (const auto& channel : channels) {
    // The comma goes in only once something has been joined: "a" and "b" give "a,b", while no
    // channels give "", which is still sent.
    if (!joined.empty()) joined += ",";
    joined += channel;
  }
  // The language is stored at start-up; the chosen one stands in should it be missing.
  auto locale = KVBasicStore::stringForKey(KVLocalizationManager::kLanguageKey);
  if (!locale) locale = KVLocalizationManager::sharedInstance().selectedLanguage();
  // Should neither the stored nor the chosen language exist, "en" is sent, so "locale" is never
  // left out.
  return Json{{"device_type", "ios"},
              {"device_token", token},
              {"app_protocol", "1"},
              {"app_version", NSBundleRedemption::humanVersion()},
              {"channels", joined},
              {"locale", locale.value_or("en")}};
}

KVAPIClient::Task KVPushAPIClient::registerPushForChannels(const std::vector<std::string>& channels,
                                                           const std::string& token,
                                                           RegistrationCompletion completion) {
  auto self = std::static_pointer_cast<KVPushAPIClient>(shared_from_this());
  return POST(
      registrationPathMaker(), JSONparameters{JSONParamsForChannels(channels, token)}, false, true,
      [completion](const Task&, const std::optional<Json>&) {
        // The answer's body is not read: arriving here is the whole success.
        if (completion) completion(true, std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}

std::optional<std::string> KVPushAPIClient::registrationPath() const {
  const auto maker = registrationPathMaker();
  if (!maker || maker->isRefused()) return std::nullopt;
  std::string path = maker->path();
  // Without a "?" find gives npos, which erase would throw on; capped to the length, it removes
  // nothing. "/a/b?c=1" becomes "/a/b".
  path.erase(std::min(path.find('?'), path.size()));
  return path;
}
