/*
 * Builds the paths for a merchant's accounts, features and password reset, and leaves the sending
 * and reading to inherited methods. Accounts and password reset name no merchant in the path; the
 * features do.
 */
#include "Source/backend/KVUSMerchantAPIClient.h"

#include "Source/backend/model/KVMerchant.h"

void KVUSMerchantAPIClient::getMerchantAccounts(const std::optional<std::string>& username,
                                                const std::optional<foundation::Secret>& password,
                                                AccountsCompletion completion) {
  auto maker = createKVAPIPath()("v2");
  maker->appendPathComponent("merchant_accounts").appendPathComponent("me");
  getMerchantAccountsFromURLPath(maker, username, password, std::move(completion));
}

void KVUSMerchantAPIClient::getMerchantFeaturesForMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                                           FeaturesCompletion completion) {
  auto maker = createKVAPIPath()("v2/merchants");
  // The UUID is that of the merchant passed in, not the client's own. A null merchant gives no
  // component, so the required part is reported absent.
  maker->appendRequiredPathComponent(merchant ? merchant->uuid() : std::nullopt, "merchant UUID")
      .appendPathComponent("features");
  getMerchantFeaturesFromURLPath(maker, merchant, std::move(completion));
}

void KVUSMerchantAPIClient::resetPassword(const std::string& email, ResetCompletion completion) {
  auto maker = createKVAPIPath()("v2");
  maker->appendPathComponent("merchant_accounts").appendPathComponent("password_reset");
  resetPasswordForPath(maker, Json{{"email", email}}, std::move(completion));
}
