/*
 * Sends the same JSON credentials to one token path for three purposes: logging in, checking a
 * user and renewing a token. Each method first validates the name and password; on an error it
 * sends nothing and completes before it returns. Otherwise a shared call of the base class carries
 * the request, and only the login adds something to the answer.
 */
#include "Source/backend/KVUSAuthAPIClient.h"

#include "Source/backend/KVJSON.h"
#include "Source/backend/model/KVUser.h"

using foundation::Json;
using foundation::Secret;

KVUSAuthAPIClient::KVUSAuthAPIClient() : KVAuthAPIClient(3) {}

std::shared_ptr<KVPathMaker> KVUSAuthAPIClient::tokenPath() const {
  return createKVAPIPath()("v2/oauth/access_token");
}

Json KVUSAuthAPIClient::tokenBody(const std::string& username, const Secret& password) const {
  Json body = {{"username", username},
               {"password", password.reveal()},
               {"client_id", clientId() ? Json(*clientId()) : Json()},
               {"show", "all"}};
  // Without a client identifier the body holds a null for "client_id", which is dropped here
  // together with other empty entries.
  return KVJSON::dictionaryRemovingEmptyEntries(body);
}

void KVUSAuthAPIClient::authenticateUser(const std::string& username, const Secret& password,
                                         LoginCompletion completion) {
  if (auto error = validationErrorForUsername(username, password)) {
    if (completion) completion(false, nullptr, error);
    return;
  }
  // The handler captures copies of the name and password, since the caller's references may be
  // gone when the answer comes.
  authenticateForPath(tokenPath(), JSONparameters{tokenBody(username, password)},
                      [completion, username, password](bool success, const std::shared_ptr<KVUser>& user,
                                                       const std::optional<foundation::DomainError>& error) {
                        // The credentials are set on the user before the completion runs, so the
                        // caller already finds them there. A failed login sets nothing.
                        if (success && user) {
                          user->setLoginName(username);
                          user->setLoginPassword(password.reveal());
                        }
                        if (completion) completion(success, user, error);
                      });
}

void KVUSAuthAPIClient::verifyUser(const std::string& username, const Secret& password, CheckCompletion completion) {
  if (auto error = validationErrorForUsername(username, password)) {
    if (completion) completion(false, error);
    return;
  }
  verifyForPath(tokenPath(), JSONparameters{tokenBody(username, password)}, std::move(completion));
}

void KVUSAuthAPIClient::renewToken(const std::string& username, const Secret& password,
                                   TokenCompletion completion) {
  if (auto error = validationErrorForUsername(username, password)) {
    if (completion) completion(std::nullopt, error);
    return;
  }
  renewForPath(tokenPath(), JSONparameters{tokenBody(username, password)}, std::move(completion));
}
