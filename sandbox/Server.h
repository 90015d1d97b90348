#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Result.h"
#include "sandbox/Call.h"
#include "sandbox/DemoData.h"
#include "sandbox/Fault.h"
#include "sandbox/Grant.h"
#include "sandbox/PushStreams.h"
#include "sandbox/RecordedRequest.h"
#include "sandbox/Reply.h"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace sandbox {

// Kept out of this header: its OpenSSL headers would reach every test that starts the stand-in.
class CertificateAuthority;

// The local HTTPS stand-in of the marketplace's services. It listens on 127.0.0.1 only, makes a
// certificate authority at start and writes its certificate as the CA file that clients add to
// their trusted roots. Every request is recorded; tests script faults per path and expire tokens.
//
// Routes are registered per client family (see routes/Routes.h). A pattern is a path without the
// leading "/" whose components are matched one by one after percent-decoding; "{name}" matches
// any one non-empty component and is available to the handler as `call.arg("name")`.
class Server {
 public:
  struct Options {
    int port = 0;                          // 0: any free port (see port())
    std::filesystem::path dataFolder;      // empty: the repository's sandbox/data
    std::filesystem::path caFile;          // empty: a new file in the temporary folder
    std::vector<std::string> certificateNames{"127.0.0.1", "localhost"};
    bool registerRoutes = true;            // the families' routes of routes/Routes.cpp
    bool logRequests = false;              // one line per request: method, path, status
    // How many of the latest requests requests() keeps. Tests keep them all (the default); a
    // long-running server (the demo, sandbox-server) keeps a few, else the log grows with every
    // request, bodies and headers included.
    std::size_t keptRequests = kKeepAllRequests;
    // The demo clock's start (seconds since 1970, UTC): the demo data's dates count from it
    // instead of from the day the server runs. Process-wide (see setClockStart).
    std::optional<std::int64_t> clockStart;
    // The stand-in's clock this many seconds from the machine's (negative: behind), as a back end
    // whose clock differs: its answers' "Date" and the times it records. Process-wide (see
    // setClockOffset); not with clockStart.
    std::optional<std::int64_t> clockOffset;
  };
  static constexpr std::size_t kKeepAllRequests = static_cast<std::size_t>(-1);

  enum class Access {
    Public,      // no token needed (token requests, password reset, status service)
    Authorised,  // "Authorization: OAuth <token>" with a live token, else 401
  };
  struct RouteOptions {
    Access access = Access::Authorised;
    bool requiresClientId = true;  // 400 without a "client_id" query value, as the back ends do
  };
  using Handler = std::function<void(Call&, Reply&)>;

  Server();
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  foundation::Status start();
  void stop();
  bool isRunning() const;

  int port() const { return port_; }
  // "https://127.0.0.1:<port>/"
  std::string baseURL() const;
  const std::filesystem::path& caFile() const { return caFile_; }
  std::string caCertificatePem() const;

  DemoData& data() { return data_; }
  // The devices' push streams (the stand-in of the phone's push service).
  PushStreams& pushStreams() { return pushStreams_; }

  // Routes may be added at any time, also by tests.
  void route(const std::string& method, const std::string& pattern, RouteOptions options,
             Handler handler);
  void route(const std::string& method, const std::string& pattern, Access access, Handler handler) {
    route(method, pattern, RouteOptions{access, true}, std::move(handler));
  }

  // Tokens. A normal token is 40 random hexadecimal characters; the legacy form is a UUID text
  // (36 characters), which the client must refuse.
  std::string issueToken(const foundation::Json& user, bool legacyForm = false);
  void expireToken(const std::string& token);
  void expireAllTokens();
  std::optional<Grant> grantForToken(const std::string& token) const;
  std::vector<std::string> issuedTokens() const;

  // Faults for `path` (decoded, without leading "/" and query; `method` empty for any method),
  // taken by its requests in the order scripted (a fault with a query only by a request that
  // holds it). `times` < 0 keeps the fault until cleared.
  void script(const std::string& method, const std::string& path, Fault fault, int times = 1);
  void clearFaults();
  // Held requests (Fault::held) whose path contains `part` (any when empty): how many wait now,
  // and letting them go on to their answers.
  std::size_t heldRequests(const std::string& part = {}) const;
  void releaseHeld(const std::string& part = {});

  // What was received, oldest first (the latest `keptRequests` of them).
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const;
  // Every request received since the start or the last clear, also those no longer kept.
  std::size_t requestCount() const;
  void clearRequests();

  // Back to the start: no requests, faults or tokens, the data reloaded from its files, and only
  // the routes that the server registered itself (tests' own routes are dropped).
  void reset();

 private:
  struct Route {
    std::string method;
    std::vector<std::string> pattern;
    RouteOptions options;
    Handler handler;
  };
  struct ScriptedFault {
    std::string method;
    std::string path;
    Fault fault;
    int remaining;
  };
  struct TokenState {
    foundation::Json user;
    bool expired = false;
  };

  void handle(const httplib::Request& req, httplib::Response& res);
  std::optional<Fault> takeFault(const RecordedRequest& request);
  void dropConnection(const httplib::Request& req);
  // Whether the connection carried an earlier request.
  bool rememberConnection(const httplib::Request& req);
  void closeRememberedConnections();

  Options options_;
  DemoData data_;
  PushStreams pushStreams_;
  std::shared_ptr<CertificateAuthority> authority_;
  std::filesystem::path caFile_;
  std::filesystem::path privateFolder_;  // made at start when no CA file was given
  void removePrivateFolder();
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::vector<Route> routes_;
  std::size_t ownRouteCount_ = 0;
  std::vector<ScriptedFault> faults_;
  std::deque<RecordedRequest> requests_;
  std::size_t requestCount_ = 0;
  std::map<std::string, TokenState> tokens_;
  std::set<std::pair<int, int>> connections_;  // (socket, peer port)
  struct HeldRequest {
    std::string path;
    bool released = false;
  };
  std::list<HeldRequest> held_;
  std::condition_variable heldReleased_;
};

}  // namespace sandbox
