/*
 * Reads client_id from the settings given, wraps it in a one-entry dictionary and hands that to
 * the persist call, save flag set.
 */
#include "Source/backend/model/KVConfiguration.h"

#include "Source/backend/KVJSON.h"
#include "platform/foundation/Json.h"

void KVConfiguration::persistConfigurationWithDictionary(const foundation::Json& appSettings) {
  store::Dictionary values{
      {KVConfigurationAttributes::client_id(), NullIfNil(KVJSON::stringForKey(appSettings, "client_id"))}};
  persistManagedObjectWithDictionary(store::Value(std::move(values)), true, 0);
}
