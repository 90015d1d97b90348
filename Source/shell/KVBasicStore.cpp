/*
 * Keeps small settings in the standard user defaults and the five secret keys out of them. A plain
 * read first asks isSecretKey and answers nothing or false for a secret; a plain write passes
 * refuseSecret, then a kind check where the value is loose JSON, and ends in storeDefault. The
 * keychain calls do not test the key, so the caller has to pick the right store. No state is held
 * here, so the calls need no order among themselves.
 */
#include "Source/shell/KVBasicStore.h"

#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// True tells the caller to stop before anything is written. The log names the key and leaves the
// value out.
bool refuseSecret(const std::string& key) {
  if (!KVBasicStore::isSecretKey(key)) return false;
  foundation::Log::warning("KVBasicStore: ", key, " belongs in the secret storeDefault; not written to the user defaults");
  return true;
}

// An empty optional stands for removal, so clearing and storing share this one path and its
// success answer.
bool storeDefault(const std::string& key, const std::optional<foundation::Json>& value) {
  return static_cast<bool>(defaults().setObject(key, value));
}

}  // namespace

bool KVBasicStore::isSecretKey(const std::string& key) {
  return key == kUserTokenStoreKey || key == kUserNameStoreKey || key == kUserPasswordStoreKey ||
         key == kPushWithdrawalStoreKey || key == kPushRegistrationRecordStoreKey;
}

std::optional<std::string> KVBasicStore::stringForKey(const std::string& key) {
  if (isSecretKey(key)) return std::nullopt;
  return defaults().string(key);
}

std::optional<double> KVBasicStore::numberForKey(const std::string& key) {
  if (isSecretKey(key)) return std::nullopt;
  return defaults().number(key);
}

bool KVBasicStore::boolForKey(const std::string& key) {
  if (isSecretKey(key)) return false;
  return defaults().boolean(key);
}

std::optional<foundation::Secret> KVBasicStore::stringInKeyChainForKey(const std::string& key) {
  return foundation::Keychain::standard().get(key);
}

bool KVBasicStore::setNilString(const std::optional<std::string>& value, const std::string& key) {
  if (refuseSecret(key)) return false;
  return storeDefault(key, value ? std::optional<foundation::Json>(*value) : std::nullopt);
}

bool KVBasicStore::setNilString(const foundation::Json& value, const std::string& key) {
  if (refuseSecret(key)) return false;
  // Null is tested before the kinds: it is neither text, number nor boolean, so the next check
  // would refuse it and the key could not be cleared.
  if (value.is_null()) return storeDefault(key, std::nullopt);
  if (!value.is_string() && !value.is_number() && !value.is_boolean()) return false;
  return storeDefault(key, value);
}

bool KVBasicStore::setNilNumber(const std::optional<double>& value, const std::string& key) {
  if (refuseSecret(key)) return false;
  return storeDefault(key, value ? std::optional<foundation::Json>(*value) : std::nullopt);
}

bool KVBasicStore::setNilNumber(const foundation::Json& value, const std::string& key) {
  if (refuseSecret(key)) return false;
  if (value.is_null()) return storeDefault(key, std::nullopt);
  // A text such as "12" is refused here, although numberForKey could parse one, and the key keeps
  // its old value.
  if (!value.is_number() && !value.is_boolean()) return false;
  return storeDefault(key, value);
}

bool KVBasicStore::setNilObject(const std::optional<foundation::Json>& value, const std::string& key) {
  if (refuseSecret(key)) return false;
  return storeDefault(key, value);
}

bool KVBasicStore::setInKeyChainNilString(const std::optional<foundation::Secret>& value,
                                          const std::string& key) {
  auto& keychain = foundation::Keychain::standard();
  const auto status = value ? keychain.set(key, *value) : keychain.remove(key);
  // The failure is logged by key alone and handed back as false, with no second try in the user
  // defaults.
  if (!status) foundation::Log::error("KVBasicStore: the secret storeDefault refused to change ", key);
  return static_cast<bool>(status);
}

bool KVBasicStore::removeInKeyChainKeys(const std::vector<std::string>& keys) {
  const auto status = foundation::Keychain::standard().removeKeys(keys);
  if (!status) foundation::Log::error("KVBasicStore: the secret store refused to remove ", keys.size(), " items");
  return static_cast<bool>(status);
}

void KVBasicStore::resetKeyChain() { (void)foundation::Keychain::standard().removeAll(); }
