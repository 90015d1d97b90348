#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

// Keys of the basic store. Each constant's text is its own name.
// Secrets, kept only in the secret store (keychain):
inline constexpr char kUserTokenStoreKey[] = "kUserTokenStoreKey";
inline constexpr char kUserNameStoreKey[] = "kUserNameStoreKey";
inline constexpr char kUserPasswordStoreKey[] = "kUserPasswordStoreKey";
// What this device may be registered for, per business, each with the token of the login that
// asked it, until the back end has let it go.
inline constexpr char kPushRegistrationRecordStoreKey[] = "kPushRegistrationRecordStoreKey";
// The single withdrawal an earlier version kept; read once into the record.
inline constexpr char kPushWithdrawalStoreKey[] = "kPushWithdrawalStoreKey";
// User defaults:
inline constexpr char kUserIdStoreKey[] = "kUserIdStoreKey";
inline constexpr char kMerchantIdStoreKey[] = "kMerchantIdStoreKey";
inline constexpr char kMerchantUUIDStoreKey[] = "kMerchantUUIDStoreKey";
inline constexpr char kMerchantNameStoreKey[] = "kMerchantNameStoreKey";
inline constexpr char kMerchantPermalinkStoreKey[] = "kMerchantPermalinkStoreKey";
inline constexpr char kUserAccessLevel[] = "kUserAccessLevel";
inline constexpr char kUserStaffMode[] = "kUserStaffMode";
inline constexpr char kMerchantBookingsEnabled[] = "kMerchantBookingsEnabled";
inline constexpr char kMerchantByNameEnabled[] = "kMerchantByNameEnabled";
inline constexpr char kCountryStoreKey[] = "kCountryStoreKey";
inline constexpr char kOverrideServerStoreKey[] = "kOverrideServerStoreKey";
inline constexpr char kPlaceIdStoreKey[] = "kPlaceIdStoreKey";
inline constexpr char kPlaceNameStoreKey[] = "kPlaceNameStoreKey";
inline constexpr char kInitialWelcomeDone[] = "kInitialWelcomeDone";
inline constexpr char kRedemptionLocation[] = "kRedemptionLocation";
inline constexpr char kLastAppStatusTimeInterval[] = "kLastAppStatusTimeInterval";
// The required update that holds the application, kept across runs until a status answer lifts
// it: {"version": the forced version, "message", "link"}.
inline constexpr char kRequiredUpdateBlock[] = "kRequiredUpdateBlock";
// Set while a status check has been asked and not answered: the next start checks at once.
inline constexpr char kAppStatusCheckUnanswered[] = "kAppStatusCheckUnanswered";
inline constexpr char kLastRedemptionMode[] = "kLastRedemptionMode";
inline constexpr char kLastRedemptionKeyboard[] = "kLastRedemptionKeyboard";
inline constexpr char kLastRedemptionCamera[] = "kLastRedemptionCamera";
inline constexpr char kLastRedemptionScanMode[] = "kLastRedemptionScanMode";
inline constexpr char kLastMessagesTimeInterval[] = "kLastMessagesTimeInterval";
inline constexpr char kUseRemindMessagesTimeInterval[] = "kUseRemindMessagesTimeInterval";
inline constexpr char kLastMerchantInfoCheckTimeInterval[] = "kLastMerchantInfoCheckTimeInterval";
inline constexpr char kAutoredeemWarning[] = "kAutoredeemWarning";
inline constexpr char kPendingBookingsCount[] = "kPendingBookingsCount";
inline constexpr char kTokenStoreKey[] = "kTokenStoreKey";

// The application's small persisted settings: plain values in the standard user defaults
// (written through at once), the login's secrets in the secret store. The secret keys never
// touch the user defaults: the plain operations refuse them, and a refused secret-store write
// fails instead of falling back.
class KVBasicStore {
 public:
  // Whether the key is one of the secrets (token, login name, password, the push registrations'
  // record).
  static bool isSecretKey(const std::string& key);

  // Reads of the user defaults (nothing for a secret key).
  // A stored number reads as its decimal text.
  static std::optional<std::string> stringForKey(const std::string& key);
  // A number, or a text parsed as a decimal number of the current locale; nothing otherwise.
  static std::optional<double> numberForKey(const std::string& key);
  // False when absent.
  static bool boolForKey(const std::string& key);

  // The secret store's value; never read from the user defaults.
  static std::optional<foundation::Secret> stringInKeyChainForKey(const std::string& key);

  // Writes. Each answers whether the value is now stored (or removed): false for a value of
  // the wrong kind (the key keeps its value), a secret key, or a write that did not reach disk.
  // Nothing / JSON null removes the key.
  static bool setNilString(const std::optional<std::string>& value, const std::string& key);
  static bool setNilString(const std::string& value, const std::string& key) {
    return setNilString(std::optional<std::string>(value), key);
  }
  static bool setNilString(const char* value, const std::string& key) {
    return setNilString(value ? std::optional<std::string>(value) : std::nullopt, key);
  }
  // A text or a number is stored unchanged; anything else is refused.
  static bool setNilString(const foundation::Json& value, const std::string& key);

  static bool setNilNumber(const std::optional<double>& value, const std::string& key);
  template <typename T>
    requires std::integral<T> || std::floating_point<T>
  static bool setNilNumber(T value, const std::string& key) {
    return setNilNumber(foundation::Json(value), key);
  }
  // A number (booleans included) is stored; anything else is refused.
  static bool setNilNumber(const foundation::Json& value, const std::string& key);

  // Any value is stored; nothing or null removes.
  static bool setNilObject(const std::optional<foundation::Json>& value, const std::string& key);

  // Nothing removes the item. A refused write answers false and stores nothing anywhere.
  static bool setInKeyChainNilString(const std::optional<foundation::Secret>& value,
                                     const std::string& key);

  // Removes the items in one write of the secret store: a kill leaves all of them or none. False
  // when that write did not reach the disk (every item then stays).
  static bool removeInKeyChainKeys(const std::vector<std::string>& keys);

  // Removes every secret-store item of the application.
  static void resetKeyChain();
};
