/*
 * Replaces the account, feature and password reset requests of the family base with versions that
 * build the US paths; the class adds no state.
 */
#pragma once

#include "Source/backend/KVMerchantAPIClient.h"

// The merchant requests of the US back end.
class KVUSMerchantAPIClient : public KVMerchantAPIClient {
 public:
  KVUSMerchantAPIClient() = default;
  void getMerchantAccounts(const std::optional<std::string>& username, const std::optional<foundation::Secret>& password,
                           AccountsCompletion completion) override;
  void getMerchantFeaturesForMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                      FeaturesCompletion completion) override;
  void resetPassword(const std::string& email, ResetCompletion completion) override;
};
