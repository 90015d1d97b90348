/*
 * Copies a login state from a JSON resource into the app's stores in builds with
 * MC_AUTOMATION_PRESET, and reports which of those values are stored. One table of members drives
 * the logging, the writing and the presence check, so a new member needs only a new row there. The
 * operation in each row selects the store and the accepted JSON type.
 */
#include "Source/account/Appium/KVAppium.h"

#include <optional>
#include <vector>

#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVJSONLoader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Secret goes to the keychain and the other three to the basic store. A new kind needs a case in
// both apply and autologinInfoPresence.
enum class Operation { Text, Secret, Object, Number };

struct Member {
  const char* name;
  const char* key;
  Operation operation;
};

// The resource's members, their keys and how each is stored, in the order they are applied.
const std::vector<Member>& members() {
  // Built once on first use and kept for the whole run, so the returned reference stays valid.
  static const std::vector<Member> table = {
      {"user_id", kUserIdStoreKey, Operation::Text},
      {"user", kUserNameStoreKey, Operation::Secret},
      {"password", kUserPasswordStoreKey, Operation::Secret},
      {"token", kUserTokenStoreKey, Operation::Secret},
      {"country", kCountryStoreKey, Operation::Text},
      {"server", kOverrideServerStoreKey, Operation::Text},
      {"merchant", kMerchantIdStoreKey, Operation::Text},
      {"merchant_uuid", kMerchantUUIDStoreKey, Operation::Text},
      {"merchant_name", kMerchantNameStoreKey, Operation::Text},
      {"merchant_booking_enabled", kMerchantBookingsEnabled, Operation::Object},
      {"merchant_byname_enabled", kMerchantByNameEnabled, Operation::Object},
      {"merchant_access_level", kUserAccessLevel, Operation::Number},
      {"redemption_welcome_done", kInitialWelcomeDone, Operation::Number},
  };
  return table;
}

#if defined(MC_AUTOMATION_PRESET)
std::optional<foundation::Json> loadPreset() {
  auto loaded = KVJSONLoader::loadJSONNamed("appium");
  // Anything but a JSON object counts as no preset, because the callers look members up by name.
  if (!loaded || !loaded->is_object()) return std::nullopt;
  return loaded;
}

void apply(const Member& member, const foundation::Json& preset) {
  const auto found = preset.find(member.name);
  // A member set to null is treated like one that is missing.
  const bool present = found != preset.end() && !found->is_null();
  switch (member.operation) {
    case Operation::Text:
      // A value of the wrong type counts as missing: a number under "country" hands the store
      // nothing, just as no "country" at all would.
      KVBasicStore::setNilString(present && found->is_string() ? std::optional<std::string>(found->get<std::string>())
                                                               : std::nullopt,
                                 member.key);
      break;
    case Operation::Secret:
      KVBasicStore::setInKeyChainNilString(
          present && found->is_string() ? std::optional<foundation::Secret>(foundation::Secret(found->get<std::string>()))
                                        : std::nullopt,
          member.key);
      break;
    case Operation::Object:
      // Unlike the text kinds, this one and Number pass on whatever JSON value is there without
      // checking its type.
      KVBasicStore::setNilObject(present ? std::optional<foundation::Json>(*found) : std::nullopt, member.key);
      break;
    case Operation::Number:
      KVBasicStore::setNilNumber(present ? *found : foundation::Json(), member.key);
      break;
  }
}
#endif

}  // namespace

bool KVAppium::isAppium() {
#if defined(MC_AUTOMATION_PRESET)
  // Loads the resource anew on each call; nothing is cached.
  return loadPreset().has_value();
#else
  return false;
#endif
}

bool KVAppium::forceOverrideServerFromFile() {
#if defined(MC_AUTOMATION_PRESET)
  const auto preset = loadPreset();
  if (preset) {
    foundation::Json names = foundation::Json::array();
    for (const auto& member : members()) {
      // Lists names only, so secrets stay out of the log. A member set to null is listed too,
      // although apply treats it as missing.
      if (preset->contains(member.name)) names.push_back(member.name);
    }
    foundation::Log::info("Appium trying to set:\n", names.dump());
    // Goes through the whole table, not just the members found: a preset holding only "country"
    // still makes a store call, without a value, for the other twelve.
    for (const auto& member : members()) apply(member, *preset);
    foundation::Log::info("Appium set");
  }
  // Runs without a preset as well, so the log shows the stored state either way.
  mt_printAutologinInfo();
  return preset.has_value();
#else
  return false;
#endif
}

foundation::Json KVAppium::autologinInfoPresence() {
  foundation::Json info = foundation::Json::object();
  for (const auto& member : members()) {
    bool present = false;
    switch (member.operation) {
      case Operation::Secret:
        // Secrets are looked up where apply puts them, in the keychain; the other kinds are looked
        // up in the user defaults.
        present = KVBasicStore::stringInKeyChainForKey(member.key).has_value();
        break;
      case Operation::Text:
      case Operation::Object:
      case Operation::Number:
        present = foundation::UserDefaults::standard().object(member.key).has_value();
        break;
    }
    info[member.name] = present;
  }
  return info;
}

void KVAppium::mt_printAutologinInfo() { foundation::Log::info("Autologin info:\n ", autologinInfoPresence().dump()); }
