/*
 * Log-in, credential check and token renewal all send the same form body to the same token path.
 * They differ in the base routine that takes the request and in what their completion receives.
 * Each method first runs validationErrorForUsername; if that finds an error, the completion gets
 * it before the method returns and no request is made.
 */
#include "Source/backend/KVEMEAAuthAPIClient.h"

#include "Source/backend/KVJSON.h"
#include "Source/backend/model/KVUser.h"

using foundation::Json;
using foundation::Secret;

KVEMEAAuthAPIClient::KVEMEAAuthAPIClient() : KVAuthAPIClient(0) {}

// The order of the calls is the order of the path: country code "de" gives
// mobile/de/oauth/access_token.
std::shared_ptr<KVPathMaker> KVEMEAAuthAPIClient::tokenPath() const {
  auto maker = createKVAPIPath()("mobile");
  maker->appendRequiredPathComponent(countryCode(), "country code").appendPathSegments("oauth/access_token");
  return maker;
}

// The password is revealed here to build the body, so validate before calling; an empty entry
// would be dropped from the form, not sent blank.
Json KVEMEAAuthAPIClient::tokenBody(const std::string& username, const Secret& password) {
  return KVJSON::dictionaryRemovingEmptyEntries(Json{{"merchant_id", username}, {"password", password.reveal()}});
}

void KVEMEAAuthAPIClient::authenticateUser(const std::string& username, const Secret& password,
                                           LoginCompletion completion) {
  if (auto error = validationErrorForUsername(username, password)) {
    if (completion) completion(false, nullptr, error);
    return;
  }
  authenticateForPath(tokenPath(), urlEncodedParameters{tokenBody(username, password)},
                      [completion, username, password](bool success, const std::shared_ptr<KVUser>& user,
                                                       const std::optional<foundation::DomainError>& error) {
                        // The credentials go onto the user before the completion runs, so the
                        // caller receives a user that already carries them. They are captured by
                        // value because the answer may arrive after the caller's strings are gone.
                        if (success && user) {
                          user->setLoginName(username);
                          user->setLoginPassword(password.reveal());
                        }
                        if (completion) completion(success, user, error);
                      });
}

void KVEMEAAuthAPIClient::verifyUser(const std::string& username, const Secret& password,
                                     CheckCompletion completion) {
  if (auto error = validationErrorForUsername(username, password)) {
    if (completion) completion(false, error);
    return;
  }
  verifyForPath(tokenPath(), urlEncodedParameters{tokenBody(username, password)}, std::move(completion));
}

void KVEMEAAuthAPIClient::renewToken(const std::string& username, const Secret& password,
                                     TokenCompletion completion) {
  if (auto error = validationErrorForUsername(username, password)) {
    if (completion) completion(std::nullopt, error);
    return;
  }
  renewForPath(tokenPath(), urlEncodedParameters{tokenBody(username, password)}, std::move(completion));
}
