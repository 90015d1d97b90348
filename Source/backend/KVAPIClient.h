#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVHTTPSessionManager.h"
#include "Source/backend/KVPathMaker.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/net/DataTask.h"

// The fields every client is made with (set once by the factory).
struct KVAPIClientFields {
  int platform = 0;    // 0 US back end, 1 EMEA back end
  int deployment = 0;  // 0 production, 1 staging or test, 2 UAT
  std::optional<std::string> countryCode;
  std::optional<std::string> merchantId;
  std::optional<std::string> merchantUUID;
  std::optional<std::string> clientId;
  std::optional<std::string> deviceId;
  std::optional<std::string> autoUser;
  std::optional<foundation::Secret> autoPass;
};

// What a verb is sent to: a path from a path maker (relative to the session's base URL), or an
// absolute URL string. A path maker that refused (a needed component missing) refuses the request.
class KVRequestPath {
 public:
  KVRequestPath(std::string urlString) : urlString_(std::move(urlString)) {}  // NOLINT: implicit
  KVRequestPath(const char* urlString) : urlString_(urlString) {}  // NOLINT: implicit
  KVRequestPath(const NLPathMaker& maker);  // NOLINT: implicit
  KVRequestPath(const std::shared_ptr<NLPathMaker>& maker);  // NOLINT: implicit
  template <typename T>
  KVRequestPath(const std::shared_ptr<T>& maker)  // NOLINT: implicit
      : KVRequestPath(std::static_pointer_cast<NLPathMaker>(maker)) {}

  const std::string& urlString() const { return urlString_; }
  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  std::string urlString_;
  std::optional<std::string> refusal_;
};

// The base of every REST client family, and the request pipeline through which every client
// operation reaches the network: it builds the request for a verb and a body kind, refuses one
// that needs authorisation but has none (KVError 14000), stamps a fresh "X-Request-Id", opens and
// closes a network-performance record, sends it through the shared session, and on HTTP 401 logs
// in again with the stored credentials and repeats the request once. One re-login runs at a time
// in the whole process (KVTokenRenewal): requests refused while it runs wait for its token, a
// request refused for a token that was replaced meanwhile goes out again with the new one without
// another login, and one refused before a logout is never sent again. That
// re-login renews the token only (session, current user, stored login); the user, merchant,
// access level and staff mode stay as they were.
//
// Handlers run on the main queue; the refusals made before sending (7000, 14000, a refused path,
// no object store) call the failure handler at once, before the verb returns, with no task. An
// answer that arrives when the object store it was requested for is gone reaches the failure
// handler only, with KVClientSupport::noStoreError() and no task. Each verb returns the started
// task, or null when it refused.
class KVAPIClient : public std::enable_shared_from_this<KVAPIClient> {
 public:
  using Json = foundation::Json;
  using Task = std::shared_ptr<net::DataTask>;
  using SuccessHandler = std::function<void(const Task& task, const std::optional<Json>& responseObject)>;
  using FailureHandler = std::function<void(const Task& task, const foundation::DomainError& error)>;

  // The two body kinds of POST and PUT. Nothing: no body.
  struct JSONparameters {
    std::optional<Json> value;
  };
  struct urlEncodedParameters {
    std::optional<Json> value;
  };

  // Seconds a whole exchange with the back end may take, however its bytes move (the idle
  // timeout ends only one that stops moving).
  static constexpr double kRequestDeadline = 90;

  virtual ~KVAPIClient() = default;

  // From now on its requests carry the login as it is at this call (the session's token now),
  // whatever the session holds when they are made, and go whichever login holds when the request
  // door opens: a sign-out's withdrawal of the push registration, asked before the login ends
  // but sent after what is queued before it. A refusal of that token is final (no re-login).
  // False, and nothing kept, when the session has no token.
  bool keepLoginOfNow();
  // The same with a token kept from an earlier run.
  void keepLogin(foundation::Secret token);
  // The token kept by one of the two above.
  const std::optional<foundation::Secret>& keptLogin() const { return keptLogin_; }
  // Its requests leave at once whatever block holds the application, as the status check does:
  // a withdrawal of this device's push registration acts for no business, it only lets the
  // device go.
  void setPassesBlocks(bool passes) { passesBlocks_ = passes; }

  // Null on the base class; each family base answers a new US (0) or EMEA (1) client.
  static std::shared_ptr<KVAPIClient> APIClientForPlatform(int platform);
  // `Family::APIClientForPlatform` with the fields set on the result.
  template <class Family>
  static std::shared_ptr<Family> APIClientWithPlatform(const KVAPIClientFields& fields) {
    std::shared_ptr<Family> client = Family::APIClientForPlatform(fields.platform);
    if (client) client->setFields(fields);
    return client;
  }

  // Fields.
  const std::shared_ptr<KVHTTPSessionManager>& sessionManager() const { return sessionManager_; }
  void setSessionManager(std::shared_ptr<KVHTTPSessionManager> session) { sessionManager_ = std::move(session); }
  int platform() const { return fields_.platform; }
  int deployment() const { return fields_.deployment; }
  const std::optional<std::string>& countryCode() const { return fields_.countryCode; }
  const std::optional<std::string>& merchantId() const { return fields_.merchantId; }
  const std::optional<std::string>& merchantUUID() const { return fields_.merchantUUID; }
  const std::optional<std::string>& clientId() const { return fields_.clientId; }
  const std::optional<std::string>& deviceId() const { return fields_.deviceId; }
  const std::optional<std::string>& autoUser() const { return fields_.autoUser; }
  const std::optional<foundation::Secret>& autoPass() const { return fields_.autoPass; }
  void setFields(const KVAPIClientFields& fields) { fields_ = fields; }
  // Nothing on the US platform, the country code on EMEA.
  std::optional<std::string> countryCodePathPart() const;
  // Appends the country segment of an EMEA path (required there: a missing country code
  // refuses the request); nothing on the US platform.
  NLPathMaker& appendCountryCodePathPart(NLPathMaker& maker) const;

  // A function that makes a path maker with the client's "client_id" and "device_id".
  std::function<std::shared_ptr<KVPathMaker>(const std::string& basePath)> createKVAPIPath() const;

  // Verbs. The short forms re-login on 401 and need authorisation.
  Task GET(const KVRequestPath& path, SuccessHandler success, FailureHandler failure);
  Task GET(const KVRequestPath& path, bool autologin, bool needsAuth, SuccessHandler success,
           FailureHandler failure);
  Task POST(const KVRequestPath& path, JSONparameters parameters, SuccessHandler success, FailureHandler failure);
  Task POST(const KVRequestPath& path, JSONparameters parameters, bool autologin, bool needsAuth,
            SuccessHandler success, FailureHandler failure);
  Task POST(const KVRequestPath& path, urlEncodedParameters parameters, SuccessHandler success,
            FailureHandler failure);
  Task POST(const KVRequestPath& path, urlEncodedParameters parameters, bool autologin, bool needsAuth,
            SuccessHandler success, FailureHandler failure);
  Task PUT(const KVRequestPath& path, JSONparameters parameters, SuccessHandler success, FailureHandler failure);
  Task PUT(const KVRequestPath& path, JSONparameters parameters, bool autologin, bool needsAuth,
           SuccessHandler success, FailureHandler failure);
  Task PUT(const KVRequestPath& path, urlEncodedParameters parameters, SuccessHandler success,
           FailureHandler failure);
  Task PUT(const KVRequestPath& path, urlEncodedParameters parameters, bool autologin, bool needsAuth,
           SuccessHandler success, FailureHandler failure);

  Task makeJSONRequestWithVerb(const std::string& verb, const KVRequestPath& path,
                               const std::optional<Json>& parameters, bool autologin, bool needsAuth,
                               SuccessHandler success, FailureHandler failure);
  Task makeUrlEncodedRequestWithVerb(const std::string& verb, const KVRequestPath& path,
                                     const std::optional<Json>& parameters, bool autologin, bool needsAuth,
                                     SuccessHandler success, FailureHandler failure);
  Task sendRequest(net::Request request, bool autologin, bool needsAuth, SuccessHandler success,
                   FailureHandler failure);

  // The hook that family failure handlers call before they complete; it does nothing.
  virtual void logError(const foundation::DomainError& error, const Task& task);

  // The HTTP status of a finished task (0 without a response).
  static long statusCodeOfTask(const Task& task);

 protected:
  KVAPIClient() = default;

  static void kv_addRequestIdToRequest(net::Request& request);
  static std::optional<std::string> kv_requestIdFromRequest(const net::Request& request);
  static std::optional<std::string> kv_requestIdFromResponse(const net::Response* response);
  void kv_openNetworkPerformaceLog(const net::Request& request, const std::string& requestID);
  // The length is the answer's body as it came (the task's bytes received), never written again.
  void kv_closeNetworkPerformaceLog(const std::string& requestID, const net::Response* response,
                                    std::size_t responseLength,
                                    const std::optional<foundation::DomainError>& error);
  // The token a request carried in its "Authorization" header.
  static std::optional<foundation::Secret> kv_tokenOf(const net::Request& sent);
  // Whether the token `sent` carried has been replaced since: by a re-login of this login, or in
  // the client's session.
  bool kv_tokenReplacedSince(const net::Request& sent) const;
  // After a refusal (HTTP 401) of `refused`: `done` hears the token to send it again with once a
  // token newer than the one it carried is in place (a re-login begun now, or one that ran or
  // runs meanwhile, through any session), or the error of a failed re-login or of a logout. Only
  // one re-login runs in the process at a time.
  using RenewalDone = std::function<void(const std::optional<foundation::Secret>& token,
                                         const std::optional<foundation::DomainError>& error)>;
  void kv_renewTokenForRefusedRequest(const net::Request& refused, RenewalDone done);
  // Hands on the new token, or the error of a failed re-login.
  void kv_autoLoginWithCompletionBlock(
      std::function<void(const std::optional<foundation::Secret>& token,
                         const std::optional<foundation::DomainError>& error)>
          completion);

 private:
  // `resent`: the request already went out again after a refusal; another refusal is final.
  Task kv_sendRequest(net::Request request, bool autologin, bool needsAuth, bool resent, SuccessHandler success,
                      FailureHandler failure);
  // The absolute URL of a path, or the refusal reported to `failure`.
  std::optional<std::string> resolvedURL(const KVRequestPath& path, const FailureHandler& failure) const;
  // The "Authorization" a request made now carries: the kept login's, else the session's.
  std::optional<std::string> authorizationHeader() const;

  std::shared_ptr<KVHTTPSessionManager> sessionManager_;
  KVAPIClientFields fields_;
  std::optional<foundation::Secret> keptLogin_;
  bool passesBlocks_ = false;
};
