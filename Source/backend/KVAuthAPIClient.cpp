/*
 * Sends the token requests for log in, credential check and token renewal, and turns each answer
 * into a session token or an error and, except for a renewal, a stored user and merchant. The
 * ForPath calls lead to one WithBody method per kind of request, and all three share
 * postTokenRequest, kv_tokenFromResponse and kv_authFailureWithTask. They differ in what the
 * session holds meanwhile: a log in drops the old token at once, a check takes it out and puts it
 * back when the answer comes, and a renewal leaves it until a new one replaces it. A 503 repeats
 * the whole request on a retry budget kept in the client, so requests that overlap on one client
 * share that budget.
 */
#include "Source/backend/KVAuthAPIClient.h"

#include "Source/backend/KVEMEAAuthAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/backend/KVUSAuthAPIClient.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSStringAddon.h"

using foundation::DomainError;
using foundation::Json;
using foundation::Secret;

namespace {

// A token of the retired login scheme has the length of a textual UUID.
constexpr std::size_t kLegacyTokenLength = 36;

}  // namespace

std::shared_ptr<KVAuthAPIClient> KVAuthAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSAuthAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAAuthAPIClient>();
  return nullptr;
}

// The first number is the fixed limit, the second what is left of it. With a limit of 2, one
// request is sent three times at most: once, then twice more after a 503.
KVAuthAPIClient::KVAuthAPIClient(int numberOf503retries)
    : numberOf503retries_(numberOf503retries), error503retriesLeft_(numberOf503retries) {}

void KVAuthAPIClient::logout() {
  // A client without a session has no token to drop, but the rest of the log-out still has to run.
  if (sessionManager()) sessionManager()->setOAuthToken(std::nullopt);
  // The requests refused for the user who leaves are never sent with the next one's token.
  KVTokenRenewal::shared().logOut();
  // A block decided for the login that ends (the country block) holds no more: the door looks
  // again, and what that login left waiting there is dropped.
  KVRequestDoor::blockMayHaveChanged();
}

std::optional<DomainError> KVAuthAPIClient::validationErrorForUsername(const std::string& username,
                                                                       const Secret& password) const {
  // The first check that fails decides the error: with no country code and an empty user name the
  // result is 2000, not 3000.
  if (!countryCode()) return KVError::errorWithCode(2000);
  if (!NSStringAddon::containsRedableText(username)) return KVError::errorWithCode(3000);
  if (!NSStringAddon::containsRedableText(password.reveal())) return KVError::errorWithCode(4000);
  return std::nullopt;
}

DomainError KVAuthAPIClient::responseClassError() {
  return KVError::errorWithCode(1000, KVLocalizationManager::sharedInstance().localizedStringForKey(
                                          "general_error_general_error_response_class_issue_ios"));
}

DomainError KVAuthAPIClient::responseGenericError() {
  return KVError::errorWithCode(
      1000, KVLocalizationManager::sharedInstance().localizedStringForKey("general_error_general_error_response_error"));
}

DomainError KVAuthAPIClient::legacyTokenError() { return KVError::errorWithCode(14001); }

// MARK: Token requests

KVAPIClient::Task KVAuthAPIClient::postTokenRequest(const KVRequestPath& path, bool json,
                                                    const std::optional<Json>& body, SuccessHandler success,
                                                    FailureHandler failure) {
  // The wrapper type picks the POST overload and so the encoding of the body. Re-login stays off
  // because a 401 here means that the credentials themselves were refused, which
  // kv_authFailureWithTask reports as 5000.
  if (json) return POST(path, JSONparameters{body}, false, false, std::move(success), std::move(failure));
  return POST(path, urlEncodedParameters{body}, false, false, std::move(success), std::move(failure));
}

void KVAuthAPIClient::authenticateForPath(const KVRequestPath& path, JSONparameters parameters,
                                          LoginCompletion completion) {
  authenticateWithBody(path, true, parameters.value, std::move(completion));
}

void KVAuthAPIClient::authenticateForPath(const KVRequestPath& path, urlEncodedParameters parameters,
                                          LoginCompletion completion) {
  authenticateWithBody(path, false, parameters.value, std::move(completion));
}

void KVAuthAPIClient::authenticateWithBody(const KVRequestPath& path, bool json, const std::optional<Json>& body,
                                           LoginCompletion completion) {
  // The old token is gone from this moment.
  if (sessionManager()) sessionManager()->setOAuthToken(std::nullopt);
  // The handlers hold this pointer, so the client lives until its answer comes. shared_from_this
  // needs the client to be owned by a shared_ptr already, as those from APIClientForPlatform are.
  auto self = std::static_pointer_cast<KVAuthAPIClient>(shared_from_this());
  postTokenRequest(
      path, json, body,
      [self, completion](const Task&, const std::optional<Json>& response) {
        self->kv_authSuccessWithResponse(response, completion);
      },
      [self, path, json, body, completion](const Task& task, const DomainError& error) {
        // The retry runs this whole method again, so path and body are captured by value: the
        // caller's references may be gone by the time a 503 arrives.
        self->kv_authFailureWithTask(
            task, error, [self, path, json, body, completion] { self->authenticateWithBody(path, json, body, completion); },
            completion);
      });
}

void KVAuthAPIClient::verifyForPath(const KVRequestPath& path, JSONparameters parameters, CheckCompletion completion) {
  verifyWithBody(path, true, parameters.value, std::move(completion));
}

void KVAuthAPIClient::verifyForPath(const KVRequestPath& path, urlEncodedParameters parameters,
                                    CheckCompletion completion) {
  verifyWithBody(path, false, parameters.value, std::move(completion));
}

void KVAuthAPIClient::verifyWithBody(const KVRequestPath& path, bool json, const std::optional<Json>& body,
                                     CheckCompletion completion) {
  // The session itself is captured, not read again at the answer, so the remembered token goes
  // back where it came from even if the client has been given another session meanwhile.
  auto session = sessionManager();
  const std::optional<Secret> remembered = session ? session->oAuthToken() : std::nullopt;
  if (session) session->setOAuthToken(std::nullopt);
  auto self = std::static_pointer_cast<KVAuthAPIClient>(shared_from_this());
  // Drops the user from the result, so that a check can use the same success and failure code as a
  // log in.
  auto passOn = [completion](bool success, const std::shared_ptr<KVUser>&, const std::optional<DomainError>& error) {
    if (completion) completion(success, error);
  };
  postTokenRequest(
      path, json, body,
      [self, session, remembered, passOn](const Task&, const std::optional<Json>& response) {
        // Put back before the answer is read: an unusable answer then leaves the current login's
        // token in place, while a usable one is set over it by kv_authSuccessWithResponse.
        if (session) session->setOAuthToken(remembered);
        self->kv_authSuccessWithResponse(response, passOn, 1);
      },
      [self, session, remembered, path, json, body, completion, passOn](const Task& task, const DomainError& error) {
        // This must come before the failure handling, which may retry at once. The retry enters
        // verifyWithBody again and remembers whatever the session holds then; with the token still
        // missing it would remember nothing, and the current login would end up without one.
        if (session) session->setOAuthToken(remembered);
        self->kv_authFailureWithTask(
            task, error, [self, path, json, body, completion] { self->verifyWithBody(path, json, body, completion); },
            passOn);
      });
}

void KVAuthAPIClient::renewForPath(const KVRequestPath& path, JSONparameters parameters, TokenCompletion completion) {
  renewWithBody(path, true, parameters.value, std::move(completion));
}

void KVAuthAPIClient::renewForPath(const KVRequestPath& path, urlEncodedParameters parameters,
                                   TokenCompletion completion) {
  renewWithBody(path, false, parameters.value, std::move(completion));
}

void KVAuthAPIClient::renewWithBody(const KVRequestPath& path, bool json, const std::optional<Json>& body,
                                    TokenCompletion completion) {
  auto self = std::static_pointer_cast<KVAuthAPIClient>(shared_from_this());
  // A token that comes after a logout belongs to no one: it goes into no session.
  const std::uint64_t login = KVTokenRenewal::shared().login();
  postTokenRequest(
      path, json, body,
      [self, completion, login](const Task&, const std::optional<Json>& response) {
        // A renewal doesn't pass through kv_authSuccessWithResponse, which refills the retry
        // budget for the other two kinds, so it is refilled here.
        self->error503retriesLeft_ = self->numberOf503retries_;
        // Compares the login number read at sending with the one now: sent under 4 and answered
        // under 5, the renewal completes with loggedOutError and the answer isn't even read.
        if (!self->renewsAnEndedLogin_ && login != KVTokenRenewal::shared().login()) {
          if (completion) completion(std::nullopt, KVTokenRenewal::loggedOutError());
          return;
        }
        auto token = kv_tokenFromResponse(response);
        if (const auto* error = std::get_if<DomainError>(&token)) {
          if (completion) completion(std::nullopt, *error);
          return;
        }
        // Without a session the token is still handed to the completion.
        if (self->sessionManager()) self->sessionManager()->setOAuthToken(std::get<Secret>(token));
        if (completion) completion(std::get<Secret>(token), std::nullopt);
      },
      [self, path, json, body, completion](const Task& task, const DomainError& error) {
        self->kv_authFailureWithTask(
            task, error, [self, path, json, body, completion] { self->renewWithBody(path, json, body, completion); },
            [completion](bool, const std::shared_ptr<KVUser>&, const std::optional<DomainError>& failure) {
              if (completion) completion(std::nullopt, failure);
            });
      });
}

// MARK: Answers

std::variant<Secret, DomainError> KVAuthAPIClient::kv_tokenFromResponse(const std::optional<Json>& response) {
  // An absent answer, or one that is not an object (an array, say), gives the response class
  // error. An object whose accessToken is missing, not a string or empty gives the generic one.
  if (!response || !response->is_object()) return responseClassError();
  auto token = response->find("accessToken");
  if (token == response->end() || !token->is_string() || token->get_ref<const std::string&>().empty()) {
    return responseGenericError();
  }
  const std::string& text = token->get_ref<const std::string&>();
  // Length alone decides: a token of 36 bytes is refused with 14001, one of 35 or 37 is accepted.
  if (text.size() == kLegacyTokenLength) return legacyTokenError();
  return Secret(text);
}

void KVAuthAPIClient::kv_authSuccessWithResponse(const std::optional<Json>& response,
                                                 const LoginCompletion& completion, int mergePolicy) {
  // Each way out goes through here, so the retry budget is full again before the completion runs,
  // which may itself start another request on this client.
  auto finish = [&](bool success, const std::shared_ptr<KVUser>& user, const std::optional<DomainError>& error) {
    error503retriesLeft_ = numberOf503retries_;
    if (completion) completion(success, user, error);
  };
  auto token = kv_tokenFromResponse(response);
  if (const auto* error = std::get_if<DomainError>(&token)) {
    finish(false, nullptr, *error);
    return;
  }
  if (sessionManager()) sessionManager()->setOAuthToken(std::get<Secret>(token));
  // The answer can be dereferenced here because kv_tokenFromResponse yields a token only for one
  // that is present and an object.
  auto user = kv_userFromAuthResponse(*response, mergePolicy);
  // Success means that the token was usable. The user may still be null, when the answer has no
  // merchant object or nothing could be stored, so completions must allow for that.
  finish(true, user, std::nullopt);
}

void KVAuthAPIClient::kv_authFailureWithTask(const Task& task, const DomainError& error,
                                             const std::function<void()>& retry, const LoginCompletion& completion) {
  logError(error, task);
  const long status = statusCodeOfTask(task);
  // With 2 retries left, the first two 503 answers bring the count to 1 and then 0, each sending
  // again at once without calling the completion; a third finds 0 and completes with its error.
  if (status == 503 && error503retriesLeft_ >= 1) {
    --error503retriesLeft_;
    retry();
    return;
  }
  error503retriesLeft_ = numberOf503retries_;
  if (status == 401) {
    // The pipeline's error is kept inside the 5000; failures with another status are passed on
    // unchanged.
    if (completion) completion(false, nullptr, KVError::errorWithCode(5000, error));
    return;
  }
  if (completion) completion(false, nullptr, error);
}

std::shared_ptr<KVUser> KVAuthAPIClient::kv_userFromAuthResponse(const Json& response, int mergePolicy) {
  auto merchantEntry = response.find("merchant");
  if (merchantEntry == response.end() || !merchantEntry->is_object()) return nullptr;
  if (!KVManagedObject::currentContext()) return nullptr;

  store::Dictionary merchantValues{
      {KVMerchantAttributes::identifier(), NullIfNil(KVJSON::stringForKey(*merchantEntry, "id"))},
      {KVMerchantAttributes::name(), NullIfNil(KVJSON::stringForKey(*merchantEntry, "name"))},
  };
  auto merchant = KVMerchant::persistManagedObjectWithDictionary(
      store::Value(KVJSON::dictionaryRemovingEmptyEntries(merchantValues)), false, mergePolicy);
  // No access level here: a token says nothing of the user's roles for the merchant.
  if (!merchant) return nullptr;

  // The user takes the merchant's identifier, since none is read for the user itself: two logins
  // for the same merchant give the same user identifier. This is why the merchant has to be stored
  // first.
  store::Dictionary userValues{
      {KVUserAttributes::identifier(), NullIfNil(merchant->identifier())},
      {KVUserAttributes::token(), NullIfNil(KVJSON::stringForKey(response, "accessToken"))},
  };
  auto user = KVUser::persistManagedObjectWithDictionary(
      store::Value(KVJSON::dictionaryRemovingEmptyEntries(userValues)), false, mergePolicy);
  if (!user) return nullptr;
  // Linked before persistContext, so that the same save covers the user, the merchant and the link
  // between them.
  user->setMerchants({merchant});
  KVManagedObject::persistContext();
  return user;
}
