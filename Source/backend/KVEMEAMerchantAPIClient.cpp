/*
 * Builds the account, feature and password reset requests under "v2" and the country code, then
 * leaves sending and answer handling to the matching base routine. The account path ends in "me"
 * and so carries no merchant identifier, while the feature path needs the merchant's UUID.
 */
#include "Source/backend/KVEMEAMerchantAPIClient.h"

#include "Source/backend/model/KVMerchant.h"

void KVEMEAMerchantAPIClient::getMerchantAccounts(const std::optional<std::string>& username,
                                                  const std::optional<foundation::Secret>& password,
                                                  AccountsCompletion completion) {
  auto maker = createKVAPIPath()("v2");
  appendCountryCodePathPart(*maker).appendPathComponent("merchant_accounts").appendPathComponent("me");
  getMerchantAccountsFromURLPath(maker, username, password, std::move(completion));
}

// A null merchant is handled like one without a UUID: the required path component receives no
// value.
void KVEMEAMerchantAPIClient::getMerchantFeaturesForMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                                             FeaturesCompletion completion) {
  auto maker = createKVAPIPath()("v2");
  appendCountryCodePathPart(*maker)
      .appendPathComponent("merchants")
      .appendRequiredPathComponent(merchant ? merchant->uuid() : std::nullopt, "merchant UUID")
      .appendPathComponent("features");
  getMerchantFeaturesFromURLPath(maker, merchant, std::move(completion));
}

void KVEMEAMerchantAPIClient::resetPassword(const std::string& email, ResetCompletion completion) {
  auto maker = createKVAPIPath()("v2");
  // The path maker encodes the address ("+" and all).
  appendCountryCodePathPart(*maker).appendPathComponent("merchants").appendPathComponent("passwordrequest");
  // The address travels as a query parameter and not as part of the path.
  maker->addQueryParam("email", Json(email));
  resetPasswordForPath(maker, std::nullopt, std::move(completion));
}
