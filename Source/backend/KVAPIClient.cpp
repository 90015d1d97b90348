#include "Source/backend/KVAPIClient.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVBackEndClock.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVNetworkPerformanceRecorder.h"
#include "Source/backend/KVRemoteErrorLogger.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/Errors.h"
#include "platform/store/Stack.h"

using foundation::DomainError;
using foundation::Json;

namespace {

constexpr const char* kRequestIdHeader = "X-Request-Id";
constexpr const char* kAuthorizationHeader = "Authorization";
// How the session writes its token into that header.
constexpr const char* kOAuthPrefix = "OAuth ";

// Every failed request says why in the log, whether or not a screen tells the merchant: its
// method and path (no query: it may hold an address) and the reason.
void logRequestFailure(const net::Request& request, const foundation::DomainError& error) {
  if (net::isCancelled(error)) return;
  const auto url = foundation::Url::parse(request.url());
  foundation::Log::warning("Request failed: ", request.method(), " ", url ? url->path() : std::string("?"), ": ",
                           net::failureReason(error));
}

// The platform's printed form of an error, for the network-performance record.
std::string printedDescription(const DomainError& error) {
  return "Error Domain=" + error.domain() + " Code=" + std::to_string(error.code()) + " \"" +
         error.localizedDescription() + "\"";
}

// A request that cannot be made: the transport's "bad URL" (nothing was sent), in the merchant's
// words; what was wrong with it only in the log and the user info.
DomainError badURLError() {
  auto error = net::makeError(net::kErrorBadURL, "bad URL");
  auto info = error.userInfo();
  info["detail"] = "bad URL";
  return DomainError(net::kErrorDomain, net::kErrorBadURL, KVLocalizedString("error_request_fail_retry_title"),
                     KVLocalizedString("error_request_fail_retry_message"), nullptr, std::move(info));
}

}  // namespace

KVRequestPath::KVRequestPath(const NLPathMaker& maker) : urlString_(maker.path()), refusal_(maker.refusal()) {}

KVRequestPath::KVRequestPath(const std::shared_ptr<NLPathMaker>& maker) {
  if (!maker) {
    refusal_ = "no path";
    return;
  }
  urlString_ = maker->path();
  refusal_ = maker->refusal();
}

std::shared_ptr<KVAPIClient> KVAPIClient::APIClientForPlatform(int) { return nullptr; }

std::optional<std::string> KVAPIClient::countryCodePathPart() const {
  if (fields_.platform == 0) return std::nullopt;
  return fields_.countryCode;
}

NLPathMaker& KVAPIClient::appendCountryCodePathPart(NLPathMaker& maker) const {
  if (fields_.platform == 0) return maker;
  return maker.appendRequiredPathComponent(fields_.countryCode, "country code");
}

std::function<std::shared_ptr<KVPathMaker>(const std::string&)> KVAPIClient::createKVAPIPath() const {
  return [clientId = fields_.clientId, deviceId = fields_.deviceId](const std::string& basePath) {
    return KVPathMaker::pathMakerWithBasePath(basePath, clientId, deviceId);
  };
}

void KVAPIClient::logError(const DomainError&, const Task&) {}

long KVAPIClient::statusCodeOfTask(const Task& task) {
  if (!task || !task->response()) return 0;
  return task->response()->statusCode();
}

std::optional<std::string> KVAPIClient::resolvedURL(const KVRequestPath& path, const FailureHandler& failure) const {
  std::optional<foundation::Url> url;
  if (!path.refusal() && sessionManager_) url = sessionManager_->resolve(path.urlString());
  if (url && url->isAbsolute() && !url->host().empty()) return url->absoluteString();
  // Never a shorter path, and never a request to nowhere: the caller hears of it at once.
  auto error = badURLError();
  if (path.refusal()) {
    auto info = error.userInfo();
    info["reason"] = *path.refusal();
    error.setUserInfo(std::move(info));
  }
  foundation::Log::warning("request refused: ", path.refusal().value_or("no valid URL"));
  if (failure) failure(nullptr, error);
  return std::nullopt;
}

// MARK: Verbs

KVAPIClient::Task KVAPIClient::GET(const KVRequestPath& path, SuccessHandler success, FailureHandler failure) {
  return GET(path, true, true, std::move(success), std::move(failure));
}

KVAPIClient::Task KVAPIClient::GET(const KVRequestPath& path, bool autologin, bool needsAuth,
                                   SuccessHandler success, FailureHandler failure) {
  const auto url = resolvedURL(path, failure);
  if (!url) return nullptr;
  // The session's own writer: the request carries every header it holds now.
  auto request = sessionManager_->requestSerializer()->request("GET", *url, std::nullopt);
  if (!request.ok()) {
    if (failure) failure(nullptr, KVError::errorWithCode(7000));
    return nullptr;
  }
  // A kept login's token in place of the session's, as the other verbs carry it.
  if (keptLogin_) request->setHeader(kAuthorizationHeader, *authorizationHeader());
  return sendRequest(std::move(*request), autologin, needsAuth, std::move(success), std::move(failure));
}

KVAPIClient::Task KVAPIClient::POST(const KVRequestPath& path, JSONparameters parameters, SuccessHandler success,
                                    FailureHandler failure) {
  return POST(path, std::move(parameters), true, true, std::move(success), std::move(failure));
}

KVAPIClient::Task KVAPIClient::POST(const KVRequestPath& path, JSONparameters parameters, bool autologin,
                                    bool needsAuth, SuccessHandler success, FailureHandler failure) {
  return makeJSONRequestWithVerb("POST", path, parameters.value, autologin, needsAuth, std::move(success),
                                 std::move(failure));
}

KVAPIClient::Task KVAPIClient::POST(const KVRequestPath& path, urlEncodedParameters parameters,
                                    SuccessHandler success, FailureHandler failure) {
  return POST(path, std::move(parameters), true, true, std::move(success), std::move(failure));
}

KVAPIClient::Task KVAPIClient::POST(const KVRequestPath& path, urlEncodedParameters parameters, bool autologin,
                                    bool needsAuth, SuccessHandler success, FailureHandler failure) {
  return makeUrlEncodedRequestWithVerb("POST", path, parameters.value, autologin, needsAuth, std::move(success),
                                       std::move(failure));
}

KVAPIClient::Task KVAPIClient::PUT(const KVRequestPath& path, JSONparameters parameters, SuccessHandler success,
                                   FailureHandler failure) {
  return PUT(path, std::move(parameters), true, true, std::move(success), std::move(failure));
}

KVAPIClient::Task KVAPIClient::PUT(const KVRequestPath& path, JSONparameters parameters, bool autologin,
                                   bool needsAuth, SuccessHandler success, FailureHandler failure) {
  return makeJSONRequestWithVerb("PUT", path, parameters.value, autologin, needsAuth, std::move(success),
                                 std::move(failure));
}

KVAPIClient::Task KVAPIClient::PUT(const KVRequestPath& path, urlEncodedParameters parameters,
                                   SuccessHandler success, FailureHandler failure) {
  return PUT(path, std::move(parameters), true, true, std::move(success), std::move(failure));
}

KVAPIClient::Task KVAPIClient::PUT(const KVRequestPath& path, urlEncodedParameters parameters, bool autologin,
                                   bool needsAuth, SuccessHandler success, FailureHandler failure) {
  return makeUrlEncodedRequestWithVerb("PUT", path, parameters.value, autologin, needsAuth, std::move(success),
                                       std::move(failure));
}

// MARK: Request makers

KVAPIClient::Task KVAPIClient::makeJSONRequestWithVerb(const std::string& verb, const KVRequestPath& path,
                                                       const std::optional<Json>& parameters, bool autologin,
                                                       bool needsAuth, SuccessHandler success,
                                                       FailureHandler failure) {
  if (parameters && !foundation::isValidJsonBody(*parameters)) {
    if (failure) failure(nullptr, KVError::errorWithCode(7000));
    return nullptr;
  }
  const auto url = resolvedURL(path, failure);
  if (!url) return nullptr;
  // A fresh writer that takes only "Authorization" from the session's.
  net::JSONRequestSerializer writer;
  writer.setDefaultHeader(kAuthorizationHeader, authorizationHeader());
  auto request = writer.serialize(net::Request(*url, verb), parameters);
  if (!request.ok()) {
    if (failure) failure(nullptr, KVError::errorWithCode(7000));
    return nullptr;
  }
  return sendRequest(std::move(*request), autologin, needsAuth, std::move(success), std::move(failure));
}

KVAPIClient::Task KVAPIClient::makeUrlEncodedRequestWithVerb(const std::string& verb, const KVRequestPath& path,
                                                             const std::optional<Json>& parameters, bool autologin,
                                                             bool needsAuth, SuccessHandler success,
                                                             FailureHandler failure) {
  if (parameters && !parameters->is_object()) {
    if (failure) failure(nullptr, KVError::errorWithCode(7000));
    return nullptr;
  }
  const auto url = resolvedURL(path, failure);
  if (!url) return nullptr;
  net::RequestSerializer writer;
  writer.setDefaultHeader(kAuthorizationHeader, authorizationHeader());
  auto request = writer.serialize(net::Request(*url, verb), parameters);
  if (!request.ok()) {
    if (failure) failure(nullptr, KVError::errorWithCode(7000));
    return nullptr;
  }
  return sendRequest(std::move(*request), autologin, needsAuth, std::move(success), std::move(failure));
}

bool KVAPIClient::keepLoginOfNow() {
  const auto token = sessionManager_ ? sessionManager_->oAuthToken() : std::nullopt;
  if (!token || token->empty()) return false;
  keepLogin(*token);
  return true;
}

void KVAPIClient::keepLogin(foundation::Secret token) { keptLogin_ = std::move(token); }

std::optional<std::string> KVAPIClient::authorizationHeader() const {
  if (keptLogin_) return kOAuthPrefix + keptLogin_->reveal();
  return sessionManager_->requestSerializer()->defaultHeaderValue(kAuthorizationHeader);
}

// MARK: Sending

KVAPIClient::Task KVAPIClient::sendRequest(net::Request request, bool autologin, bool needsAuth,
                                           SuccessHandler success, FailureHandler failure) {
  return kv_sendRequest(std::move(request), autologin, needsAuth, false, std::move(success), std::move(failure));
}

KVAPIClient::Task KVAPIClient::kv_sendRequest(net::Request request, bool autologin, bool needsAuth, bool resent,
                                              SuccessHandler success, FailureHandler failure) {
  if (needsAuth) {
    const auto authorization = request.headerValue(kAuthorizationHeader);
    if (!authorization || authorization->empty()) {
      const KVError error = KVError::errorWithCode(14000);
      const std::string file = std::string(__FILE__).substr(std::string(__FILE__).rfind('/') + 1) + ":" +
                               std::to_string(__LINE__);
      KVRemoteErrorLogger::shared()->logError(error, std::nullopt, file,
                                              "-[KVAPIClient sendRequest:autologin:needsAuth:success:failure:]");
      if (failure) failure(nullptr, error);
      return nullptr;
    }
  }
  if (!sessionManager_) {
    if (failure) failure(nullptr, badURLError());
    return nullptr;
  }
  // Every answer is read into the object store: without one, nothing is sent (a redemption
  // whose answer could not be kept must not reach the back end).
  std::weak_ptr<store::Context> store = store::Stack::contextForCurrentThread();
  if (store.expired()) {
    foundation::Log::warning("request refused: no object store");
    if (failure) failure(nullptr, KVClientSupport::noStoreError());
    return nullptr;
  }

  // A request whose answer trickles in never stalls, so the idle timeout alone does not end it.
  if (request.deadlineInterval() <= 0) request.setDeadlineInterval(kRequestDeadline);
  kv_addRequestIdToRequest(request);
  // The record is closed with the identifier sent, so that a failure without a response (and
  // without the echoed header) is recorded too.
  const std::string requestID = kv_requestIdFromRequest(request).value_or("");

  auto self = shared_from_this();
  // The login the request is sent for: a refusal after a logout is never sent again.
  const std::uint64_t login = KVTokenRenewal::shared().login();
  // How the request fared at the door: a request dropped there (it waited through a logout) or
  // cancelled while it waited never left, and has no record to close.
  enum class Passage { waiting, left, dropped, storeGone };
  auto passage = std::make_shared<Passage>(Passage::waiting);
  // When it left, on both of this run's clocks: its answer's Date tells what the back end's clock can read.
  auto leftAt = std::make_shared<KVBackEndClock::Moment>();
  auto task = sessionManager_->dataTask(
      request, [self, request, requestID, autologin, needsAuth, resent, success, failure, store, login, passage,
                leftAt](const Task& task, std::shared_ptr<const net::Response> response, std::optional<Json> object,
                        std::optional<DomainError> error) {
        if (*passage == Passage::dropped || *passage == Passage::storeGone) {
          if (failure) {
            failure(nullptr, *passage == Passage::dropped ? KVTokenRenewal::loggedOutError() : KVClientSupport::noStoreError());
          }
          return;
        }
        if (*passage == Passage::left) {
          self->kv_closeNetworkPerformaceLog(requestID, response.get(), task ? task->countOfBytesReceived() : 0, error);
          const auto date = response ? response->date() : std::nullopt;
          const auto& base = self->sessionManager_ ? self->sessionManager_->baseURL() : std::nullopt;
          if (date && base) KVBackEndClock::heard(base->absoluteString(), date->timeIntervalSinceReferenceDate(), *leftAt);
        }
        // The store the request was made for is gone (torn down, perhaps replaced): no handler
        // may read the answer into it or touch its entities. They hear of it without the task,
        // so that none reads the answer's status either.
        const auto current = store::Stack::contextForCurrentThread();
        if (!current || current != store.lock()) {
          foundation::Log::warning("answer dropped: the object store it was requested for is gone");
          if (failure) failure(nullptr, KVClientSupport::noStoreError());
          return;
        }
        if (!error) {
          if (success) success(task, object);
          return;
        }
        if (response && response->statusCode() == 401) {
          // Sent once more at most. An authorised request that may not log in again still goes
          // out once more when its token was stale: a re-login runs now, or one replaced its token
          // meanwhile. (The re-login's own token request needs no authorisation: it never waits.)
          auto& renewal = KVTokenRenewal::shared();
          const bool stale = needsAuth && (renewal.isRenewing() || self->kv_tokenReplacedSince(request));
          if (resent || login != renewal.login() || self->keptLogin_ || (!autologin && !stale)) {
            logRequestFailure(request, *error);
            if (failure) failure(task, KVError::errorWithCode(6000, *error));
            return;
          }
          self->kv_renewTokenForRefusedRequest(
              request, [self, request, needsAuth, success, failure, task, login](
                           const std::optional<foundation::Secret>& token, const std::optional<DomainError>& loginError) {
                if (loginError || !token || login != KVTokenRenewal::shared().login()) {
                  if (failure) failure(task, loginError.value_or(KVTokenRenewal::loggedOutError()));
                  return;
                }
                // With the login's new token; a second refusal is final. The client's session
                // takes it too when it still holds the refused one.
                const auto sent = self->kv_tokenOf(request);
                if (self->sessionManager_ && self->sessionManager_->oAuthToken() == sent) {
                  self->sessionManager_->setOAuthToken(*token);
                }
                net::Request repeat = request;
                repeat.setHeader(kAuthorizationHeader, kOAuthPrefix + token->reveal());
                self->kv_sendRequest(std::move(repeat), false, needsAuth, true, success, failure);
              });
          return;
        }
        logRequestFailure(request, *error);
        if (failure) failure(task, *error);
      });
  // Through the one door: while a block holds the application the task waits there unstarted
  // (kept alive by the door; its caller may still cancel it), and its record opens only when it
  // leaves.
  auto start = [self, task, request, requestID, passage, store, leftAt] {
        if (task->state() != net::DataTask::State::Suspended) return;
        // Its answer could not be kept: nothing is sent (see above).
        const auto current = store::Stack::contextForCurrentThread();
        if (!current || current != store.lock()) {
          *passage = Passage::storeGone;
          task->cancel();
          return;
        }
        *passage = Passage::left;
        *leftAt = KVBackEndClock::Moment::now();
        self->kv_openNetworkPerformaceLog(request, requestID);
        task->resume();
  };
  if (passesBlocks_) {
    start();
    return task;
  }
  KVRequestDoor::pass(keptLogin_ ? KVRequestDoor::kAnyLogin : login, std::move(start), [task, passage] {
    if (task->state() != net::DataTask::State::Suspended) return;
    *passage = Passage::dropped;
    task->cancel();
  });
  return task;
}

void KVAPIClient::kv_addRequestIdToRequest(net::Request& request) {
  request.addHeaderValue(kRequestIdHeader, foundation::Uuid::random().string());
}

std::optional<std::string> KVAPIClient::kv_requestIdFromRequest(const net::Request& request) {
  return request.headerValue(kRequestIdHeader);
}

std::optional<std::string> KVAPIClient::kv_requestIdFromResponse(const net::Response* response) {
  if (!response) return std::nullopt;
  return response->headerValue(kRequestIdHeader);
}

void KVAPIClient::kv_openNetworkPerformaceLog(const net::Request& request, const std::string& requestID) {
  KVNetworkPerformanceRecorder::shared()->openNetworkPerformaceLog(request, requestID);
}

void KVAPIClient::kv_closeNetworkPerformaceLog(const std::string& requestID, const net::Response* response,
                                               std::size_t responseLength,
                                               const std::optional<DomainError>& error) {
  const long status = response ? response->statusCode() : 0;
  std::optional<std::string> message;
  if (error) message = printedDescription(*error);
  KVNetworkPerformanceRecorder::shared()->closeNetworkPerformanceLog(requestID, status, responseLength, message);
}

std::optional<foundation::Secret> KVAPIClient::kv_tokenOf(const net::Request& sent) {
  const auto header = sent.headerValue(kAuthorizationHeader);
  if (!header || header->rfind(kOAuthPrefix, 0) != 0) return std::nullopt;
  return foundation::Secret(header->substr(std::string(kOAuthPrefix).size()));
}

bool KVAPIClient::kv_tokenReplacedSince(const net::Request& sent) const {
  if (KVTokenRenewal::shared().replacementFor(kv_tokenOf(sent))) return true;
  if (!sessionManager_) return false;
  const auto current = sessionManager_->requestSerializer()->defaultHeaderValue(kAuthorizationHeader);
  return current && !current->empty() && current != sent.headerValue(kAuthorizationHeader);
}

void KVAPIClient::kv_renewTokenForRefusedRequest(const net::Request& refused, RenewalDone done) {
  auto& renewal = KVTokenRenewal::shared();
  if (!sessionManager_) {
    done(std::nullopt, KVError::errorWithCode(6000));
    return;
  }
  // One re-login at a time in the whole process: a refusal that arrives while one runs waits
  // for its token, whichever session it went through.
  if (renewal.isRenewing()) {
    renewal.wait(std::move(done));
    return;
  }
  // The request carried a token that a re-login (or a later login) has replaced since: the new
  // one is tried before the back end is asked for yet another.
  const auto sent = kv_tokenOf(refused);
  if (const auto replacement = renewal.replacementFor(sent)) {
    done(replacement, std::nullopt);
    return;
  }
  if (kv_tokenReplacedSince(refused)) {
    done(sessionManager_->oAuthToken(), sessionManager_->oAuthToken() ? std::nullopt
                                                                       : std::optional<DomainError>(KVError::errorWithCode(6000)));
    return;
  }
  const std::uint64_t login = renewal.login();
  renewal.begin(sent);
  renewal.wait(std::move(done));
  kv_autoLoginWithCompletionBlock(
      [login](const std::optional<foundation::Secret>& token, const std::optional<DomainError>& error) {
        KVTokenRenewal::shared().end(login, token, error);
      });
}

void KVAPIClient::kv_autoLoginWithCompletionBlock(
    std::function<void(const std::optional<foundation::Secret>&, const std::optional<DomainError>&)> completion) {
  if (!completion) return;
  if (!fields_.autoPass || !fields_.autoUser || !sessionManager_) {
    completion(std::nullopt, KVError::errorWithCode(6000));
    return;
  }
  auto auth = KVAPI::authClient();
  if (!auth) {
    completion(std::nullopt, KVError::errorWithCode(6000));
    return;
  }
  // The new token goes where the refused request went, even when the configuration has made a
  // new session since; only the token changes, never the stored user or merchant.
  auth->setSessionManager(sessionManager_);
  const auto refused = sessionManager_->oAuthToken();
  auto session = sessionManager_;
  const std::string username = *fields_.autoUser;
  const std::uint64_t login = KVTokenRenewal::shared().login();
  auth->renewToken(username, *fields_.autoPass,
                   [session, refused, username, completion, login](const std::optional<foundation::Secret>& token,
                                                                   const std::optional<DomainError>& error) {
                     // A logout came meanwhile: the token belongs to no one now.
                     if (login != KVTokenRenewal::shared().login()) {
                       completion(std::nullopt, KVTokenRenewal::loggedOutError());
                       return;
                     }
                     if (error || !token) {
                       // The refused token is of no use any more; one that another re-login
                       // installed meanwhile stays.
                       if (session->oAuthToken() == refused) session->setOAuthToken(std::nullopt);
                       completion(std::nullopt, error.value_or(KVError::errorWithCode(6000)));
                       return;
                     }
                     KVAPI::sharedInstance().factory().adoptRenewedToken(*session, username, *token);
                     completion(token, std::nullopt);
                   });
}
