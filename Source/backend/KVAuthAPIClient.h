#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/Log.h"

class KVUser;

// The auth family: gets the OAuth access token for a user name and password, installs it in the
// shared session, and stores the user and the merchant that the token belongs to. The token
// answer never sets the merchant's access level: that comes only from the roles of the
// merchant-accounts answer.
class KVAuthAPIClient : public KVAPIClient {
 public:
  // (success, the stored user or null, error)
  using LoginCompletion =
      std::function<void(bool success, const std::shared_ptr<KVUser>& user, const std::optional<foundation::DomainError>& error)>;
  // (success, error)
  using CheckCompletion = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;
  // (the new token or nothing, error)
  using TokenCompletion = std::function<void(const std::optional<foundation::Secret>& token,
                                             const std::optional<foundation::DomainError>& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVAuthAPIClient> APIClientForPlatform(int platform);

  // Log in: on success the token is in the session, the user and merchant are stored and the
  // user carries the name and password given here.
  virtual void authenticateUser(const std::string& username, const foundation::Secret& password,
                                LoginCompletion completion) = 0;
  // Checks credentials while keeping the current login unless the answer yields a new token.
  virtual void verifyUser(const std::string& username, const foundation::Secret& password,
                          CheckCompletion completion) = 0;
  // The pipeline's re-login after HTTP 401: the same token request as a log in (and the same
  // failures), but only the token changes: it is installed in this client's session and handed
  // back, and the stored user and merchant are left alone. The session keeps its old token until
  // the answer, so that requests built meanwhile are sent (and re-login themselves on 401)
  // instead of being refused unsent.
  virtual void renewToken(const std::string& username, const foundation::Secret& password,
                          TokenCompletion completion) = 0;
  // The session forgets its token; nothing is sent.
  void logout();
  // The renewals of this client are for a login that has ended (a withdrawal's, on a session of
  // its own): their token is kept whatever log-outs or logins come meanwhile.
  void setRenewsAnEndedLogin(bool ended) { renewsAnEndedLogin_ = ended; }

  int numberOf503retries() const { return numberOf503retries_; }
  int error503retriesLeft() const { return error503retriesLeft_; }

 protected:
  explicit KVAuthAPIClient(int numberOf503retries);

  // 2000 without a country code, 3000 without a readable user name, 4000 without a readable
  // password; nothing when all is well.
  std::optional<foundation::DomainError> validationErrorForUsername(const std::string& username,
                                                                    const foundation::Secret& password) const;
  static foundation::DomainError responseClassError();
  static foundation::DomainError responseGenericError();
  static foundation::DomainError legacyTokenError();

  void authenticateForPath(const KVRequestPath& path, JSONparameters parameters, LoginCompletion completion);
  void authenticateForPath(const KVRequestPath& path, urlEncodedParameters parameters, LoginCompletion completion);
  void verifyForPath(const KVRequestPath& path, JSONparameters parameters, CheckCompletion completion);
  void verifyForPath(const KVRequestPath& path, urlEncodedParameters parameters, CheckCompletion completion);
  void renewForPath(const KVRequestPath& path, JSONparameters parameters, TokenCompletion completion);
  void renewForPath(const KVRequestPath& path, urlEncodedParameters parameters, TokenCompletion completion);

  // `mergePolicy` of the stored user and merchant: 0 for a log in (a fresh login), 1 for a
  // credential check, which must keep what the current login holds (merchant UUID, login name,
  // password, staff mode).
  void kv_authSuccessWithResponse(const std::optional<Json>& response, const LoginCompletion& completion,
                                  int mergePolicy = 0);
  // The usable token of a token answer, or the error it completes with (1000, 14001).
  static std::variant<foundation::Secret, foundation::DomainError> kv_tokenFromResponse(const std::optional<Json>& response);
  void kv_authFailureWithTask(const Task& task, const foundation::DomainError& error,
                              const std::function<void()>& retry, const LoginCompletion& completion);
  std::shared_ptr<KVUser> kv_userFromAuthResponse(const Json& response, int mergePolicy = 0);

 private:
  // One token request: POSTs the body (either kind) with re-login off and no authorisation.
  Task postTokenRequest(const KVRequestPath& path, bool json, const std::optional<Json>& body,
                        SuccessHandler success, FailureHandler failure);
  void authenticateWithBody(const KVRequestPath& path, bool json, const std::optional<Json>& body,
                            LoginCompletion completion);
  void verifyWithBody(const KVRequestPath& path, bool json, const std::optional<Json>& body,
                      CheckCompletion completion);
  void renewWithBody(const KVRequestPath& path, bool json, const std::optional<Json>& body,
                     TokenCompletion completion);

  int numberOf503retries_;
  int error503retriesLeft_;
  bool renewsAnEndedLogin_ = false;
};
