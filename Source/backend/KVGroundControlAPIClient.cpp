/*
 * Asks the status service whether the running version must or should be updated, and turns its
 * answer into an info object. A request starts in getGroundControlWithOnCompletion, which needs a
 * country and a usable host, builds the address from them and passes the answer's body to
 * groundControlInfoFromResponse. The host is process-wide state behind a mutex and is read anew
 * for each address, so a change applies to addresses built after it. Country and user come from
 * the client or the configuration first and from the stored values second.
 */
#include "Source/backend/KVGroundControlAPIClient.h"

#include <mutex>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVEMEAGroundControlAPIClient.h"
#include "Source/backend/KVUSGroundControlAPIClient.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVGroundControlInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Url.h"
#include "platform/net/Session.h"
#include "platform/services/SemanticVersion.h"

std::shared_ptr<KVGroundControlAPIClient> KVAPI::groundControlClient() {
  return clientForClass<KVGroundControlAPIClient>();
}

namespace {

// Guards gStatusHost, which one thread may set while another builds an address.
std::mutex gHostMutex;
std::optional<std::string> gStatusHost;

std::optional<std::string> configuredHost() {
  {
    std::lock_guard lock(gHostMutex);
    // An override wins even when it is an empty text. The bundle is then not consulted, and
    // statusServiceBaseURL answers nothing.
    if (gStatusHost) return gStatusHost;
  }
  const auto value = foundation::Bundle::main().infoValue("KVStatusServiceHost");
  if (value && value->is_string()) return value->get<std::string>();
  return std::nullopt;
}

std::optional<std::string> textAt(const foundation::Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Without a text this is a default-constructed version, so callers test isValid() before they
// compare.
services::SemanticVersion versionOf(const std::optional<std::string>& text) {
  return text ? services::SemanticVersion::parse(*text) : services::SemanticVersion();
}

// The update part is the service's word on updates when it is an object and every version it
// names can be read. A version absent, null or empty names nothing: nothing is forced.
bool readsAsUpdate(const foundation::Json& update) {
  if (!update.is_object()) return false;
  for (const char* key : {"force_version", "suggest_version"}) {
    const auto found = update.find(key);
    if (found == update.end() || found->is_null()) continue;
    if (found->is_string() && found->get_ref<const std::string&>().empty()) continue;
    // A value of another type, such as the number 5, also gets here. textAt finds no text in it,
    // so the default-constructed version is what gets tested.
    if (!versionOf(textAt(update, key)).isValid()) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<KVGroundControlAPIClient> KVGroundControlAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSGroundControlAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAGroundControlAPIClient>();
  return nullptr;
}

void KVGroundControlAPIClient::setStatusServiceHost(std::optional<std::string> host) {
  std::lock_guard lock(gHostMutex);
  gStatusHost = std::move(host);
}

std::optional<std::string> KVGroundControlAPIClient::statusServiceBaseURL() {
  auto host = configuredHost();
  if (!host || host->empty()) return std::nullopt;
  std::string text = *host;
  if (text.find("://") == std::string::npos) text = "https://" + text;
  // Only an https address with a host and nothing after it: the path is the client's own.
  const auto url = foundation::Url::parse(text);
  if (!url || url->scheme() != "https" || url->host().empty() || url->query() || url->fragment()) return std::nullopt;
  if (!url->path().empty() && url->path() != "/") return std::nullopt;
  // Rebuilt from the parsed host and port alone, so a trailing "/" is gone and kGroundControlPath
  // can be appended directly.
  std::string base = "https://" + url->host();
  if (url->port()) base += ":" + std::to_string(*url->port());
  return base;
}

std::optional<std::string> KVGroundControlAPIClient::kv_countryCode() const {
  // An empty code counts as none and falls through to the stored country.
  if (countryCode() && !countryCode()->empty()) return countryCode();
  return KVBasicStore::stringForKey(kCountryStoreKey);
}

std::optional<std::string> KVGroundControlAPIClient::kv_userId() const {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  // Before a configuration or a user exists both pointers may be null; the stored identifier then
  // answers.
  auto user = configuration ? configuration->appUser() : nullptr;
  if (user && user->identifier()) return user->identifier();
  return KVBasicStore::stringForKey(kUserIdStoreKey);
}

std::optional<std::string> KVGroundControlAPIClient::groundControlURL() const {
  const auto country = kv_countryCode();
  const auto base = statusServiceBaseURL();
  if (!country || !base) return std::nullopt;
  auto maker = KVPathMaker::pathMakerWithBasePath(*base + kGroundControlPath, clientId(), deviceId());
  maker->addQueryParam("country", country);
  maker->addQueryParam("environment", std::optional<std::string>(kv_environment()));
  maker->addQueryParam("user_id", kv_userId());
  return maker->path();
}

std::optional<std::string> KVGroundControlAPIClient::currentVersionText() const {
  const auto value = foundation::Bundle::main().infoValue("CFBundleShortVersionString");
  if (value && value->is_string()) return value->get<std::string>();
  return std::nullopt;
}

// Compares the running version with the two versions of the answer, the forced one first. Running
// 2.3.0 with force 2.4.0 and suggest 2.5.0 gives a required update; with force 2.0.0 and the same
// suggestion it gives a suggested one. An equal version asks for nothing, and an unreadable
// running version leaves the result at no update.
std::shared_ptr<KVGroundControlInfo> KVGroundControlAPIClient::groundControlInfoFromResponse(
    const std::optional<Json>& response) const {
  const Json answer = response && response->is_object() ? *response : Json::object();
  // The key is tested first because operator[] on a constant JSON object must not be given a
  // missing key.
  const Json update = answer.contains("update") ? answer["update"] : Json();
  const auto force = versionOf(textAt(update, "force_version"));
  const auto suggest = versionOf(textAt(update, "suggest_version"));
  const auto current = versionOf(currentVersionText());

  auto info = KVGroundControlInfo::groundControlInfoWithUpdateType(KVGroundControlInfo::kUpdateTypeNone,
                                                                   std::nullopt, std::nullopt);
  if (current.isValid()) {
    if (force.isValid() && current < force) {
      info = KVGroundControlInfo::groundControlInfoWithUpdateType(
          KVGroundControlInfo::kUpdateTypeRequired, textAt(update, "force_message"), textAt(update, "latest_link"));
      info->setForcedVersion(textAt(update, "force_version"));
    } else if (suggest.isValid() && current < suggest) {
      info = KVGroundControlInfo::groundControlInfoWithUpdateType(
          KVGroundControlInfo::kUpdateTypeSuggested, textAt(update, "suggest_message"), textAt(update, "latest_link"));
    }
  }
  // Set whatever the outcome above, so that a caller can tell "no update needed" from an update
  // part that was absent or could not be read.
  info->setUpdateRead(readsAsUpdate(update));
  if (answer.contains("experiments") && answer["experiments"].is_array()) info->setExperiments(answer["experiments"]);
  return info;
}

void KVGroundControlAPIClient::getGroundControlWithOnCompletion(Completion completion) {
  if (!kv_countryCode()) return;
  const auto url = groundControlURL();
  // The country was checked above, so what is missing here is normally the host. This way out does
  // not call the completion either, so a caller must not wait for it.
  if (!url) {
    foundation::Log::warning("Remote status not requested: no status service host is configured");
    return;
  }
  // A session of its own per request: no base URL, no authorisation, no request identifier.
  auto session = std::make_shared<net::Session>(std::nullopt);
  // The callback holds the client and the session, which keeps both alive until the answer arrives
  // even if the caller lets go of the client.
  auto self = std::static_pointer_cast<KVGroundControlAPIClient>(shared_from_this());
  net::Request request(*url, "GET");
  // Bounded as the back end's requests are: a trickling answer never stalls long enough for the
  // idle timeout to end it.
  request.setDeadlineInterval(kRequestDeadline);
  auto task = session->dataTask(
      std::move(request),
      [self, session, completion](const std::shared_ptr<net::DataTask>&, std::shared_ptr<const net::Response>,
                                  std::optional<foundation::Json> object, std::optional<foundation::DomainError> error) {
        if (error) {
          foundation::Log::error(error->localizedDescription());
          if (completion) completion(nullptr, error);
          return;
        }
        // Without an error the info is never null: a body that is missing or not an object is read
        // as an empty answer.
        auto info = self->groundControlInfoFromResponse(object);
        if (completion) completion(info, std::nullopt);
      });
  task->resume();
}
