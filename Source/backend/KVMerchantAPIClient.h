#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/Log.h"

class KVMerchant;
class KVUser;

// The merchant family: which merchants the logged-in user may act for and with which access,
// which optional features a merchant has, and the password-reset e-mail of the login screen.
class KVMerchantAPIClient : public KVAPIClient {
 public:
  // (the stored user or null, error)
  using AccountsCompletion =
      std::function<void(const std::shared_ptr<KVUser>& user, const std::optional<foundation::DomainError>& error)>;
  // (the merchant or null, error)
  using FeaturesCompletion = std::function<void(const std::shared_ptr<KVMerchant>& merchant,
                                                const std::optional<foundation::DomainError>& error)>;
  // (success, error)
  using ResetCompletion = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVMerchantAPIClient> APIClientForPlatform(int platform);

  // Rebuilds the stored user (with this name and password and the session's token) and the
  // merchants the user may act for. Never re-logs in: a 401 ends with 6000.
  virtual void getMerchantAccounts(const std::optional<std::string>& username,
                                   const std::optional<foundation::Secret>& password,
                                   AccountsCompletion completion) = 0;
  // Asks for the features of the merchant passed in (by its UUID) and writes both flags into it.
  virtual void getMerchantFeaturesForMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                              FeaturesCompletion completion) = 0;
  // Asks the back end to send a password-reset e-mail; no authorisation needed.
  virtual void resetPassword(const std::string& email, ResetCompletion completion) = 0;

 protected:
  KVMerchantAPIClient() = default;

  void getMerchantAccountsFromURLPath(const KVRequestPath& path, const std::optional<std::string>& username,
                                      const std::optional<foundation::Secret>& password,
                                      AccountsCompletion completion);
  void getMerchantFeaturesFromURLPath(const KVRequestPath& path, const std::shared_ptr<KVMerchant>& merchant,
                                      FeaturesCompletion completion);
  // JSON parameters are sent as the body; none sends no body.
  void resetPasswordForPath(const KVRequestPath& path, const std::optional<Json>& parameters,
                            ResetCompletion completion);

 private:
  std::shared_ptr<KVUser> kv_storeAccounts(const Json& response, const std::optional<std::string>& username,
                                           const std::optional<foundation::Secret>& password);
};
