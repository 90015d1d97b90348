/*
 * Fetches the merchants a user may act for and their optional features, and writes both into the
 * store; it also sends the password-reset request. The platform clients supply the paths, and the
 * helpers here do the requests and the handling of answers. An accounts call checks its inputs,
 * sends the GET, checks the user's id, and only then stores the user and merchants. Accounts and
 * features meet in the stored merchant: the accounts write carries the two feature flags over, and
 * the features write sets them.
 */
#include "Source/backend/KVMerchantAPIClient.h"

#include <utility>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEAMerchantAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVRemoteErrorLogger.h"
#include "Source/backend/KVUSMerchantAPIClient.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/Log.h"

using foundation::DomainError;
using foundation::Json;
using foundation::Secret;

namespace {

// The line comes in as an argument so that __LINE__ is expanded at the logging call; expanded in
// here, it would give the same line for every entry.
std::string location(int line) { return "KVMerchantAPIClient.cpp:" + std::to_string(line); }

// Sent with the log entries of kv_storeAccounts too, so the whole accounts flow is logged under
// one method name.
constexpr const char* kAccountsMethod = "-[KVMerchantAPIClient getMerchantAccountsFromURLPath:username:password:onCompletion:]";

// Joins with a bare comma: {"username", "token"} gives "username,token", and an empty list gives
// an empty text.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += ",";
    text += part;
  }
  return text;
}

// 1 (full access) when the last role for the merchant is "full_access", else 2 (redemption only).
std::int64_t accessLevelFromMerchant(const Json& merchant) {
  // Missing or wrongly typed roles turn into shared empty containers, so such a merchant falls
  // through to 2, the lower access.
  const Json& roles = KVJSON::dictionaryOrEmptyForKey(merchant, "roles");
  const Json& list = KVJSON::arrayOrEmptyForKey(roles, "merchantCenter");
  // Only the last role counts: ["full_access", "other"] gives 2, ["other", "full_access"] gives 1.
  // The order of the tests matters, since back() needs a non-empty list and the text is read only
  // once the entry is known to be a string.
  if (!list.empty() && list.back().is_string() && list.back().get<std::string>() == "full_access") return 1;
  return 2;
}

}  // namespace

std::shared_ptr<KVMerchantAPIClient> KVAPI::merchantClient() { return clientForClass<KVMerchantAPIClient>(); }

std::shared_ptr<KVMerchantAPIClient> KVMerchantAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSMerchantAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAMerchantAPIClient>();
  return nullptr;
}

// MARK: Accounts

void KVMerchantAPIClient::getMerchantAccountsFromURLPath(const KVRequestPath& path,
                                                         const std::optional<std::string>& username,
                                                         const std::optional<Secret>& password,
                                                         AccountsCompletion completion) {
  // All three inputs are checked before anything is reported, so one log entry names every gap:
  // without password and token it ends in "password,token".
  std::vector<std::string> missing;
  if (!username || username->empty()) missing.emplace_back("username");
  if (!password || password->empty()) missing.emplace_back("password");
  // Having no session manager counts as having no token.
  const auto token = sessionManager() ? sessionManager()->oAuthToken() : std::nullopt;
  if (!token || token->empty()) missing.emplace_back("token");
  if (!missing.empty()) {
    const KVError error = KVError::errorWithCode(14002);
    KVRemoteErrorLogger::shared()->logError(error, "Missing input parameters: " + joined(missing),
                                            location(__LINE__), kAccountsMethod);
    // On this path no request goes out, and the completion runs before the method returns.
    if (completion) completion(nullptr, error);
    return;
  }

  // The handlers capture self, which keeps the client alive until the answer arrives. The client
  // must therefore be owned by a shared_ptr.
  auto self = std::static_pointer_cast<KVMerchantAPIClient>(shared_from_this());
  GET(
      path, false, true,
      [self, username, password, completion](const Task&, const std::optional<Json>& response) {
        // A missing answer is read as an empty object, so it fails the id check below and needs no
        // branch of its own.
        const Json& answer = response ? *response : KVJSON::emptyDictionary();
        const Json& user = KVJSON::dictionaryOrEmptyForKey(answer, "user");
        const auto identifier = KVJSON::stringForKey(user, "id");
        // Checked before anything is stored, so an answer without a user leaves the store as it
        // was. A numeric id passes, because 42 is read as "42".
        if (!identifier || identifier->empty()) {
          const KVError error = KVError::errorWithCode(18000);
          KVRemoteErrorLogger::shared()->logError(error, std::nullopt, location(__LINE__), kAccountsMethod);
          if (completion) completion(nullptr, error);
          return;
        }
        // Storing comes before the completion check: the accounts are saved even when nobody waits
        // for the result.
        auto stored = self->kv_storeAccounts(answer, username, password);
        if (!completion) return;
        if (stored) {
          completion(stored, std::nullopt);
        } else {
          // Reached only when the user could not be stored; skipped merchants still end in
          // success.
          completion(nullptr, KVClientSupport::emptyAnswerError());
        }
      },
      [self, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        if (!completion) return;
        // A 401 gets its own code with the original error attached, so callers can tell a refused
        // login from other failures, which pass through unchanged.
        if (statusCodeOfTask(task) == 401) {
          completion(nullptr, KVError::errorWithCode(6000, error));
        } else {
          completion(nullptr, error);
        }
      });
}

// Stores the user first, then each usable merchant, then links them and persists once. It relies
// on the caller having checked the user's id. The token is read from the session again, so one
// that changed during the request is stored in its current form.
std::shared_ptr<KVUser> KVMerchantAPIClient::kv_storeAccounts(const Json& response,
                                                              const std::optional<std::string>& username,
                                                              const std::optional<Secret>& password) {
  const Json& user = KVJSON::dictionaryOrEmptyForKey(response, "user");
  const auto identifier = KVJSON::stringForKey(user, "id");
  const auto token = sessionManager() ? sessionManager()->oAuthToken() : std::nullopt;

  // A refresh keeps the mode the user works in: a staff user never becomes an administrator here.
  const auto existing = KVUser::fetchWithIdentifier(identifier);
  // For a user not stored yet this stays empty, and the entry is dropped before the write.
  const std::optional<bool> staffMode = existing ? existing->staffMode() : std::nullopt;

  store::Dictionary userValues{
      {KVUserAttributes::identifier(), NullIfNil(identifier)},
      {KVUserAttributes::loginName(), NullIfNil(username)},
      {KVUserAttributes::loginPassword(), NullIfNil(password ? std::optional<std::string>(password->reveal()) : std::nullopt)},
      {KVUserAttributes::token(), NullIfNil(token ? std::optional<std::string>(token->reveal()) : std::nullopt)},
      {KVUserAttributes::staffMode(), NullIfNil(staffMode)},
  };
  // Cleaning removes null and empty texts, so an unknown value reaches the store as an absent key
  // and not as a null.
  auto storedUser = KVUser::persistManagedObjectWithDictionary(
      store::Value(KVJSON::dictionaryRemovingEmptyEntries(userValues)), false, 0);
  if (!storedUser) return nullptr;

  std::vector<std::shared_ptr<KVMerchant>> merchants;
  // Without a "merchants" array the loop does not run, and the user is linked to an empty list.
  for (const auto& entry : KVJSON::arrayOrEmptyForKey(user, "merchants")) {
    const auto merchantId = KVJSON::stringForKey(entry, "id");
    const auto uuid = KVJSON::stringForKey(entry, "uuid");
    std::vector<std::string> missingFields;
    if (!merchantId || merchantId->empty()) missingFields.emplace_back("id");
    if (!uuid || uuid->empty()) missingFields.emplace_back("uuid");
    // One bad entry does not stop the rest: {"id": "7"} is logged with "uuid" as missing, and the
    // loop goes on.
    if (!missingFields.empty()) {
      // The merchant's words in the error; which fields were missing only in the logs.
      const KVError error = KVError::errorWithCode(18000);
      const std::string detail = "Missing response fields: " + joined(missingFields);
      foundation::Log::warning("an account's merchant skipped: ", detail);
      KVRemoteErrorLogger::shared()->logError(error, detail, location(__LINE__), kAccountsMethod);
      continue;
    }
    // The accounts do not carry the features: a refresh keeps what the features' answer last said
    // (a registration or a screen asking meanwhile would otherwise read them as switched off).
    const auto known = KVMerchant::fetchWithIdentifier(merchantId);
    // A known false flag survives the cleaning, which drops only nulls and empty texts; a flag
    // never learned is left out. The access level, by contrast, is worked out afresh from each
    // answer.
    store::Dictionary merchantValues{
        {KVMerchantAttributes::bookingsEnabled(), NullIfNil(known ? known->bookingsEnabled() : std::nullopt)},
        {KVMerchantAttributes::byNameEnabled(), NullIfNil(known ? known->byNameEnabled() : std::nullopt)},
        {KVMerchantAttributes::identifier(), NullIfNil(merchantId)},
        {KVMerchantAttributes::uuid(), NullIfNil(uuid)},
        {KVMerchantAttributes::name(), NullIfNil(KVJSON::stringForKey(entry, "name"))},
        {KVMerchantAttributes::permalink(), NullIfNil(KVJSON::stringForKey(entry, "permalink"))},
        {KVMerchantAttributes::accessLevel(), store::Value(accessLevelFromMerchant(entry))},
    };
    auto merchant = KVMerchant::persistManagedObjectWithDictionary(
        store::Value(KVJSON::dictionaryRemovingEmptyEntries(merchantValues)), false, 0);
    if (merchant) merchants.push_back(std::move(merchant));
  }
  // Linked after the loop, so the user gets only merchants that were stored, in the answer's
  // order. Persisting last lets one call cover the user, the merchants and the link.
  storedUser->setMerchants(merchants);
  KVManagedObject::persistContext();
  return storedUser;
}

// MARK: Features

void KVMerchantAPIClient::getMerchantFeaturesFromURLPath(const KVRequestPath& path,
                                                         const std::shared_ptr<KVMerchant>& merchant,
                                                         FeaturesCompletion completion) {
  auto self = std::static_pointer_cast<KVMerchantAPIClient>(shared_from_this());
  GET(
      path,
      [merchant, completion](const Task&, const std::optional<Json>& response) {
        // A null merchant is noticed only here, after the request, and is reported like an empty
        // answer.
        if (!response || !response->is_object() || !merchant) {
          if (completion) completion(nullptr, KVClientSupport::emptyAnswerError());
          return;
        }
        // Without a "features" object both flags are written as false. {"features":
        // {"isRedeemByName": true}} turns by-name on and bookings off.
        const Json& features = KVJSON::dictionaryOrEmptyForKey(*response, "features");
        // The answer is the truth for both flags, also when it turns one off.
        merchant->setBookingsEnabledValue(KVJSON::boolForKey(features, "isUsBookingEnabled", false));
        merchant->setByNameEnabledValue(KVJSON::boolForKey(features, "isRedeemByName", false));
        // Persisted before the completion runs, so the caller gets a merchant whose new flags have
        // already been handed to the store.
        KVManagedObject::persistContext();
        if (completion) completion(merchant, std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}

// MARK: Password reset

void KVMerchantAPIClient::resetPasswordForPath(const KVRequestPath& path, const std::optional<Json>& parameters,
                                               ResetCompletion completion) {
  auto self = std::static_pointer_cast<KVMerchantAPIClient>(shared_from_this());
  POST(
      path, JSONparameters{parameters}, false, false,
      [completion](const Task&, const std::optional<Json>&) {
        // The answer's content is ignored; reaching the success handler is enough for true.
        if (completion) completion(true, std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}
