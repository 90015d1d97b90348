/*
 * Stores the server map as entities and reads platform and deployment back from each identifier's
 * prefix and suffix.
 */
#include "Source/backend/model/KVServer.h"

#include <string_view>

#include "Source/backend/KVJSON.h"
#include "platform/foundation/Json.h"

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test must come first: with a shorter text the subtraction would wrap and substr would
  // throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

void KVServer::persistServersWithDictionary(const foundation::Json& serverMap) {
  if (!serverMap.is_object()) return;
  for (auto it = serverMap.begin(); it != serverMap.end(); ++it) {
    // The map key becomes the identifier; saving is held back until the whole map is in the
    // context.
    persistServerWithIdentifier(it.key(), it.value(), false);
  }
  persistContext();
}

void KVServer::persistServerWithIdentifier(const std::string& identifier,
                                           const foundation::Json& entry, bool save) {
  store::Dictionary values{
      {KVServerAttributes::identifier(), identifier},
      {KVServerAttributes::url(), NullIfNil(KVJSON::stringForKey(entry, "url"))},
  };
  // Cleaning drops a null or empty url, and under policy 0 an absent value clears the stored one.
  // A null left in would be ignored and the old url kept.
  persistManagedObjectWithDictionary(store::Value(KVJSON::dictionaryRemovingEmptyEntries(values)),
                                     save, 0);
}

int KVServer::apiType() const {
  const std::string id = identifier().value_or("");
  // substr stops at the end of a short identifier, so one under six characters simply fails to
  // match. A missing identifier gives 1.
  return std::string_view(id).substr(0, std::string_view(kEMEAPrefix).size()) == kEMEAPrefix ? 0 : 1;
}

int KVServer::deploymentType() const {
  const std::string id = identifier().value_or("");
  if (endsWith(id, kStagingSuffix) || endsWith(id, kTestSuffix)) return 1;
  if (endsWith(id, kUATSuffix)) return 2;
  return 0;
}
