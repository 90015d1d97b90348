#include "sandbox/Server.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Log.h"
#include "sandbox/CertificateAuthority.h"
#include "sandbox/Text.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

// Why the port cannot be bound, as the system says it ("Address already in use", "Permission
// denied"): the server's own attempt does not keep the reason, so a plain socket tries the same.
std::string whyNotListening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Stands when this second attempt succeeds, for example because the port was freed after the
  // server's own attempt.
  std::string reason = "the address cannot be used";
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    reason = std::strerror(errno);
  }
  ::close(fd);
  return reason;
}


using foundation::Json;

// Empty parts are skipped, so "/a//b/" gives "a" and "b". Decoding comes after the split:
// "a%2Fb/c" stays two parts, "a/b" and "c", where decoding first would make three.
std::vector<std::string> splitPath(std::string_view path, bool decode) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty()) parts.push_back(decode ? percentDecode(part, false) : std::string(part));
    start = end + 1;
  }
  return parts;
}

std::string joinPath(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

// Brings a path given by a test into the form of RecordedRequest::path: "/a/b/?x=1" becomes "a/b".
// Nothing is decoded here, so a test must name the path in its decoded form to match a recorded
// one.
std::string normalisedPath(const std::string& path) {
  std::string_view text = path;
  const auto query = text.find('?');
  if (query != std::string_view::npos) text = text.substr(0, query);
  return joinPath(splitPath(text, false));
}

// The HTTP library adds these entries to the request's headers itself; the client did not send
// them, so they stay out of the record.
bool isPseudoHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// The page a listing asked for, in the line logged per request: two pages of one list are two
// requests, not one sent twice.
std::string pageNote(const RecordedRequest& record) {
  for (const auto& [key, value] : record.query) {
    if (key == "page") return " (page " + value + ")";
  }
  return "";
}

// Each byte gives two digits, high half first: 0xa7 becomes "a7", and 20 bytes make 40 characters.
std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  RAND_bytes(buffer.data(), static_cast<int>(buffer.size()));
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : buffer) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string randomUuidText() {
  unsigned char b[16];
  RAND_bytes(b, sizeof b);
  // Marks the random bytes as a version 4 UUID: 0xF3 here becomes 0x43, so the third group starts
  // with 4. The next line sets the top two bits of byte 8 to 10, so the fourth group starts with
  // 8, 9, A or B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[b[i] >> 4]);
    out.push_back(digits[b[i] & 15]);
  }
  return out;
}

// A private folder (mkdtemp: mode 0700, a new name no other user can have prepared) for the CA
// file; the server removes it when it stops.
foundation::Result<std::filesystem::path> makePrivateFolder() {
  // mkdtemp replaces the six X in place, so they must end the name and the string must be
  // writable; afterwards it holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "mc-sandbox-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return foundation::Error{"cannot make the sandbox's temporary folder: " + std::string(std::strerror(errno))};
  }
  return std::filesystem::path(pattern);
}

// Whether `fd` is still one of this server's accepted connections from `peerPort`: descriptors are
// reused, and a stale number must never shut down somebody else's socket.
bool isOurConnection(int fd, int serverPort, int peerPort) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  sockaddr_storage local{};
  sockaddr_storage peer{};
  socklen_t localLength = sizeof local;
  socklen_t peerLength = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return false;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return false;
  // The server binds an IPv4 address only, and the casts below are valid only for this family.
  if (local.ss_family != AF_INET || peer.ss_family != AF_INET) return false;
  const auto& l = reinterpret_cast<const sockaddr_in&>(local);
  const auto& p = reinterpret_cast<const sockaddr_in&>(peer);
  // Ports in a socket address are in network byte order. Both ends must match, since the server's
  // port alone is shared by all its connections.
  return ntohs(l.sin_port) == serverPort && ntohs(p.sin_port) == peerPort;
}

}  // namespace

Server::Server() : Server(Options()) {}

Server::Server(Options options) : options_(std::move(options)) {
  if (options_.registerRoutes) registerRoutes(*this);
  // Marks where the built-in routes end, so that reset() can remove the ones added later and keep
  // these.
  ownRouteCount_ = routes_.size();
}

// stop() returns early when no server was set up, as after a start() that failed late, so the
// folder is removed here as well.
Server::~Server() {
  stop();
  removePrivateFolder();
}

void Server::removePrivateFolder() {
  if (privateFolder_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(privateFolder_, ec);
  privateFolder_.clear();
}

// Prepares the certificates, CA file and demo data before it binds the port, so the server has
// what it needs by its first request. server_ is set only after the bind succeeds; any earlier
// error return leaves isRunning() false.
foundation::Status Server::start() {
  if (server_) return foundation::Error{"the sandbox is already running"};
  if (options_.clockStart) setClockStart(*options_.clockStart);
  if (options_.clockOffset) setClockOffset(*options_.clockOffset);
  // An earlier stop() closed the streams; without this, long polls after a restart would answer at
  // once instead of waiting.
  pushStreams_.open();
  auto authority = CertificateAuthority::create(options_.certificateNames);
  if (!authority.ok()) return authority.error();
  authority_ = *authority;
  // Only a folder made here is removed on stop; a CA file at a path chosen by the caller stays
  // where it is.
  if (options_.caFile.empty()) {
    auto folder = makePrivateFolder();
    if (!folder.ok()) return folder.error();
    privateFolder_ = *folder;
    caFile_ = privateFolder_ / "ca.pem";
  } else {
    caFile_ = options_.caFile;
  }
  if (auto written = authority_->writeCAFile(caFile_); !written.ok()) {
    removePrivateFolder();
    return written;
  }

  const auto folder = options_.dataFolder.empty() ? DemoData::defaultFolder() : options_.dataFolder;
  if (auto loaded = data_.load(folder); !loaded.ok()) return loaded;

  auto server = std::make_unique<httplib::SSLServer>(authority_->serverCertificate(),
                                                     authority_->serverKey());
  if (!server->is_valid()) return foundation::Error{"cannot set up the sandbox's TLS context"};
  // Keep connections open as a real front end does, so that clients can reuse them.
  server->set_keep_alive_max_count(100000);
  server->set_keep_alive_timeout(10);
  server->set_tcp_nodelay(true);
  // Every kept-alive connection holds a worker until its idle time runs out: with the library's
  // default pool the application's burst of requests at start waited for that time, which no real
  // front end makes a client do.
  server->new_task_queue = [] { return std::make_unique<httplib::ThreadPool>(64).release(); };  // the server owns it
  // Address reuse, but never port sharing: a port in use makes start() fail instead of splitting
  // the connections between two servers.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  // A dot would not match line breaks, which a decoded path can contain. This pattern matches any
  // text, so the library does no routing of its own and handle() decides what is known.
  const std::string any = "[\\s\\S]*";
  server->Get(any, handler);
  server->Post(any, handler);
  server->Put(any, handler);
  server->Patch(any, handler);
  server->Delete(any, handler);

  // With a port of zero or less the system picks a free one, and port_ takes the number it chose.
  if (options_.port > 0) {
    if (!server->bind_to_port("127.0.0.1", options_.port)) {
      return foundation::Error{"cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ": " +
                               whyNotListening(options_.port)};
    }
    port_ = options_.port;
  } else {
    port_ = server->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return foundation::Error{"cannot listen on 127.0.0.1"};
  }
  server_ = std::move(server);
  // The thread holds a plain pointer while server_ keeps ownership, so stop() must join the thread
  // before it resets server_.
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  // stop() is only heard once the accept loop runs.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  return foundation::Status::success();
}

// Held requests, long polls and idle connections each occupy a worker, and the listening thread
// ends only after its workers have. They are let go before the join, which could otherwise wait
// long or forever. Held requests are released even when no server is running.
void Server::stop() {
  releaseHeld();
  if (!server_) return;
  // Long polls of the push streams go home at once.
  pushStreams_.close();
  server_->stop();
  // Workers wait on idle kept-alive connections; closing them lets the server end at once.
  closeRememberedConnections();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  removePrivateFolder();
  // A pair left behind could make rememberConnection() take a new connection after the next start
  // for a kept-alive one.
  std::lock_guard lock(mutex_);
  connections_.clear();
}

bool Server::isRunning() const { return server_ && server_->is_running(); }

std::string Server::baseURL() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

// Empty before the first start; after stop() it still gives the last authority's certificate.
std::string Server::caCertificatePem() const {
  return authority_ ? authority_->caCertificatePem() : std::string();
}

// Routes are tried in the order they were added, and the first whose path and method both match
// wins, so a route added later cannot override an earlier one.
void Server::route(const std::string& method, const std::string& pattern, RouteOptions options,
                   Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back(Route{method, splitPath(pattern, false), options, std::move(handler)});
}

std::string Server::issueToken(const Json& user, bool legacyForm) {
  std::lock_guard lock(mutex_);
  std::string token;
  // The check and the insertion below happen under one lock, so two workers cannot issue the same
  // token. The legacy form has 36 characters with dashes, the other 40 hexadecimal digits.
  do {
    token = legacyForm ? randomUuidText() : randomHex(20);
  } while (tokens_.count(token) != 0);
  tokens_[token] = TokenState{user, false};
  return token;
}

// The token stays in the table, which lets handle() answer "expired access token" rather than
// "invalid access token". An unknown token is ignored.
void Server::expireToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(token);
  if (it != tokens_.end()) it->second.expired = true;
}

void Server::expireAllTokens() {
  std::lock_guard lock(mutex_);
  for (auto& entry : tokens_) entry.second.expired = true;
}

// The grant is a copy taken under the lock, so a handler can go on using it while another thread
// expires the token or resets the server.
std::optional<Grant> Server::grantForToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(token);
  if (it == tokens_.end()) return std::nullopt;
  return Grant{token, it->second.user, it->second.expired};
}

std::vector<std::string> Server::issuedTokens() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> tokens;
  for (const auto& entry : tokens_) tokens.push_back(entry.first);
  return tokens;
}

void Server::script(const std::string& method, const std::string& path, Fault fault, int times) {
  std::lock_guard lock(mutex_);
  faults_.push_back(ScriptedFault{method, normalisedPath(path), std::move(fault), times});
}

void Server::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<RecordedRequest> Server::requests() const {
  std::lock_guard lock(mutex_);
  return {requests_.begin(), requests_.end()};
}

std::vector<RecordedRequest> Server::requests(const std::string& method, const std::string& path) const {
  const std::string wanted = normalisedPath(path);
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> found;
  for (const auto& request : requests_) {
    if ((method.empty() || request.method == method) && request.path == wanted) found.push_back(request);
  }
  return found;
}

// Counts the requests received since the last clear or reset, including those that
// options_.keptRequests has pushed out of the record.
std::size_t Server::requestCount() const {
  std::lock_guard lock(mutex_);
  return requestCount_;
}

void Server::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  requestCount_ = 0;
}

// Returns a running server to its built-in routes without restarting it: tokens, faults, records
// and added routes go, and waiting requests are woken.
void Server::reset() {
  {
    std::lock_guard lock(mutex_);
    requests_.clear();
    requestCount_ = 0;
    faults_.clear();
    tokens_.clear();
    routes_.erase(routes_.begin() + static_cast<std::ptrdiff_t>(ownRouteCount_), routes_.end());
  }
  // releaseHeld() locks mutex_ itself, so it has to be called after the block above has let the
  // lock go.
  releaseHeld();
  pushStreams_.reset();
  (void)data_.reload();
}

// Matches by substring, so an empty part counts every held path. An entry already released but not
// yet removed by its worker is left out.
std::size_t Server::heldRequests(const std::string& part) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(held_.begin(), held_.end(), [&part](const HeldRequest& entry) {
    return !entry.released && entry.path.find(part) != std::string::npos;
  }));
}

// Only marks the entries; the worker that waits on an entry removes it in handle(). Requests that
// arrive later are not affected and wait for another call.
void Server::releaseHeld(const std::string& part) {
  {
    std::lock_guard lock(mutex_);
    for (auto& entry : held_) {
      if (entry.path.find(part) != std::string::npos) entry.released = true;
    }
  }
  heldReleased_.notify_all();
}

// Faults are tried in the order they were scripted. The method must match unless it is empty, the
// path must be equal, and every query pair of the fault must occur in the request; a fault without
// pairs accepts any query.
std::optional<Fault> Server::takeFault(const RecordedRequest& request) {
  const auto holds = [&request](const std::pair<std::string, std::string>& pair) {
    return std::find(request.query.begin(), request.query.end(), pair) != request.query.end();
  };
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if ((!it->method.empty() && it->method != request.method) || it->path != request.path) continue;
    if (!std::all_of(it->fault.query.begin(), it->fault.query.end(), holds)) continue;
    // Copied before the entry may be erased, since erasing would destroy what the iterator points
    // to.
    Fault fault = it->fault;
    // With times at 2, the first match leaves 1 and the second erases the entry. A count of zero
    // or less is not touched, so such a fault applies until clearFaults() or reset().
    if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

// True when the same descriptor and client port were remembered before, which means the connection
// has already carried a request: the first request inserts the pair and gets false, the next finds
// it and gets true.
bool Server::rememberConnection(const httplib::Request& req) {
  if (!req.ssl) return false;
  const int fd = SSL_get_fd(req.ssl);
  if (fd < 0) return false;
  std::lock_guard lock(mutex_);
  return !connections_.insert({fd, req.remote_port}).second;
}

void Server::closeRememberedConnections() {
  std::set<std::pair<int, int>> connections;
  {
    std::lock_guard lock(mutex_);
    // Taking the set out under the lock lets the sockets be shut down without holding it.
    connections.swap(connections_);
  }
  for (const auto& [fd, peerPort] : connections) {
    // Shut down but not closed: the library owns the descriptor and closes it once its worker sees
    // the connection end.
    if (isOurConnection(fd, port_, peerPort)) ::shutdown(fd, SHUT_RDWR);
  }
}

void Server::dropConnection(const httplib::Request& req) {
  if (!req.ssl) return;
  const int fd = SSL_get_fd(req.ssl);
  if (fd >= 0 && isOurConnection(fd, port_, req.remote_port)) ::shutdown(fd, SHUT_RDWR);
}

// Takes one request from arrival to answer on a worker thread. A fault may end it before routing,
// or only set a variable that finish() or answer() reads later. From the route search on, every
// outcome leaves through answer(), so the faults that act after handling also apply to 404, 405,
// 401 and 400 replies.
void Server::handle(const httplib::Request& req, httplib::Response& res) {
  const bool keptAlive = rememberConnection(req);

  RecordedRequest record;
  record.method = req.method;
  record.target = req.target;
  const auto queryStart = req.target.find('?');
  const std::string rawPath = req.target.substr(0, queryStart);
  // Without the test for npos, adding 1 would wrap to 0 and the whole target would be taken for
  // the query.
  record.rawQuery = queryStart == std::string::npos ? std::string() : req.target.substr(queryStart + 1);
  record.components = splitPath(rawPath, true);
  record.path = joinPath(record.components);
  record.query = parseFormText(record.rawQuery);
  for (const auto& [name, value] : req.headers) {
    if (!isPseudoHeader(name)) record.headers.emplace_back(name, value);
  }
  record.body = req.body;
  record.remotePort = req.remote_port;
  {
    std::lock_guard lock(mutex_);
    ++requestCount_;
    if (options_.keptRequests > 0) {
      // The oldest record makes room: with a limit of 3, the fourth request drops the first.
      if (requests_.size() >= options_.keptRequests) requests_.pop_front();
      requests_.push_back(record);
    }
  }

  Reply reply;
  // Set when the route's answer is to trickle out.
  std::optional<Fault> trickle;
  // Set when the answer's Date is to be another than the server's clock.
  std::optional<Fault> dated;
  // Set when the answer is to carry no Date.
  bool undated = false;
  // Captures by reference, so it sends whatever reply, dated and trickle hold when it is called,
  // not what they held here.
  auto finish = [&] {
    // Every answer carries the back end's time, read once the route has done its work.
    if (undated) {
    } else if (!dated) {
      res.set_header("Date", formatHTTPDate(nowSeconds()));
    } else if (!dated->body.empty()) {
      res.set_header("Date", dated->body);
    } else {
      res.set_header("Date", formatHTTPDate(nowSeconds() + static_cast<std::int64_t>(std::llround(dated->seconds))));
    }
    if (auto requestId = record.header("X-Request-Id")) res.set_header("X-Request-Id", *requestId);
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.status = reply.status;
    // The library calls a content provider after handle() has returned, when reply and trickle no
    // longer exist, so both providers below capture copies.
    if (trickle) {
      // The status and headers now, then the answer byte by byte: the transfer keeps moving.
      res.set_chunked_content_provider(
          reply.contentType, [text = std::string(trickle->count, ' ') + reply.body, sent = std::size_t{0},
                              pause = trickle->seconds](std::size_t, httplib::DataSink& sink) mutable {
            // The padding spaces come first, then the body. With a count of 2 and the body "{}",
            // four single bytes go out with three pauses between them, and a fifth call ends the
            // transfer.
            if (sent == text.size()) {
              sink.done();
              return true;
            }
            if (sent > 0 && pause > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pause));
            return sink.write(text.data() + sent++, 1);
          });
    } else if (reply.chunkedRepeats > 0 && !reply.body.empty()) {
      res.set_chunked_content_provider(
          reply.contentType, [body = reply.body, left = reply.chunkedRepeats, pause = reply.chunkSeconds,
                              first = true](std::size_t, httplib::DataSink& sink) mutable {
            // A count of 3 sends the body three times, pausing before the second and third; the
            // fourth call finds zero and ends the transfer.
            if (left == 0) {
              sink.done();
              return true;
            }
            --left;
            if (!first && pause > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pause));
            first = false;
            return sink.write(body.data(), body.size());
          });
    } else if (!reply.body.empty()) {
      res.set_content(reply.body, reply.contentType);
    }
    if (options_.logRequests) {
      foundation::Log::info("sandbox ", record.method, " /", record.path, pageNote(record), " ", reply.status);
    }
  };

  // Set when the route is to run but its answer never to leave, or to be replaced.
  bool dropAfterHandling = false;
  std::optional<Fault> replaceAfterHandling;
  auto fault = takeFault(record);
  // DropKeptAlive acts only on a connection that has already carried a request. On a fresh one the
  // request goes on to its route, after any wait asked for by heldFirst.
  const bool spared = fault && fault->kind == Fault::Kind::DropKeptAlive && !keptAlive;
  // Until the test lets it go; Held and HeldThenDropped hold below.
  const auto holdHere = [&] {
    std::unique_lock lock(mutex_);
    // The iterator is used again after the wait, so held_ must be a container whose iterators
    // survive other workers adding and removing entries.
    auto entry = held_.insert(held_.end(), HeldRequest{record.path});
    // Waiting gives up mutex_, so other requests proceed. A wake-up meant for another entry finds
    // released still false and sleeps on.
    heldReleased_.wait(lock, [&entry] { return entry->released; });
    held_.erase(entry);
  };
  // The two Held kinds wait in the switch below; without these tests they would have to be
  // released twice.
  if (fault && fault->heldFirst && fault->kind != Fault::Kind::Held && fault->kind != Fault::Kind::HeldThenDropped) {
    holdHere();
  }
  if (fault && !spared) {
    // Cases that return keep the request from its route; cases that break let the route run, some
    // after a wait and some with a change to the answer.
    switch (fault->kind) {
      case Fault::Kind::Drop:
      case Fault::Kind::DropKeptAlive:
        if (fault->seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(fault->seconds));
        if (options_.logRequests) foundation::Log::info("sandbox ", record.method, " /", record.path, " dropped");
        dropConnection(req);
        return;
      case Fault::Kind::DropAfterHandling:
        // The route still does its work, so the client loses the connection although the server's
        // state has changed.
        dropAfterHandling = true;
        break;
      case Fault::Kind::StatusAfterHandling:
        replaceAfterHandling = fault;
        break;
      case Fault::Kind::TrickleAfterHandling:
        trickle = fault;
        break;
      case Fault::Kind::Dated:
        dated = fault;
        break;
      case Fault::Kind::Delay:
        std::this_thread::sleep_for(std::chrono::duration<double>(fault->seconds));
        break;
      case Fault::Kind::Held:
      case Fault::Kind::HeldThenDropped: {
        holdHere();
        if (fault->kind == Fault::Kind::Held) break;
        if (options_.logRequests) foundation::Log::info("sandbox ", record.method, " /", record.path, " dropped");
        dropConnection(req);
        return;
      }
      case Fault::Kind::Redirect:
        reply.status = fault->status;
        reply.body.clear();
        reply.headers.emplace_back("Location", fault->location);
        finish();
        return;
      case Fault::Kind::Undated:
      case Fault::Kind::Status:
      case Fault::Kind::Malformed:
        // All three kinds send the scripted status and body, under the default JSON content type;
        // only Undated also leaves out the Date header.
        undated = fault->kind == Fault::Kind::Undated;
        reply.status = fault->status;
        reply.body = fault->body;
        finish();
        return;
    }
  }
  auto answer = [&] {
    if (dropAfterHandling) {
      if (options_.logRequests) {
        foundation::Log::info("sandbox ", record.method, " /", record.path, " ", reply.status, " dropped");
      }
      dropConnection(req);
      return;
    }
    if (replaceAfterHandling) {
      reply.status = replaceAfterHandling->status;
      reply.body = replaceAfterHandling->body;
      reply.headers.clear();
      // Otherwise the scripted body would be repeated as often as the route had asked for its own.
      reply.chunkedRepeats = 0;
    }
    finish();
  };

  // Find the route: the components first, then the method.
  const Route* found = nullptr;
  bool pathKnown = false;
  std::map<std::string, std::string> args;
  // A copy, because route() or reset() may change routes_ once the lock is released, and a pointer
  // into it would then dangle while the handler runs.
  Route route;
  {
    std::lock_guard lock(mutex_);
    for (const auto& candidate : routes_) {
      if (candidate.pattern.size() != record.components.size()) continue;
      std::map<std::string, std::string> captured;
      bool matches = true;
      for (std::size_t i = 0; i < candidate.pattern.size() && matches; ++i) {
        const std::string& part = candidate.pattern[i];
        // "{id}" captures the component under the name "id"; "{}" is too short to hold a name and
        // is compared as plain text.
        if (part.size() > 2 && part.front() == '{' && part.back() == '}') {
          captured[part.substr(1, part.size() - 2)] = record.components[i];
        } else {
          matches = part == record.components[i];
        }
      }
      if (!matches) continue;
      // Set before the method is compared, so a known path with the wrong method gets 405 and not
      // 404. The search continues, since the same path may be registered for another method
      // further on.
      pathKnown = true;
      if (candidate.method != record.method) continue;
      route = candidate;
      found = &route;
      args = std::move(captured);
      break;
    }
  }
  if (!found) {
    if (pathKnown) {
      reply.error(405, "method_not_allowed");
    } else {
      reply.error(404, "not_found");
    }
    answer();
    return;
  }

  std::optional<Grant> grant;
  if (found->options.access == Access::Authorised) {
    const auto authorization = record.header("Authorization");
    const std::string prefix = "OAuth ";
    // The scheme must match exactly, including case and one space, and something must follow it:
    // "OAuth abc" yields the token "abc", while "OAuth " alone counts as missing.
    if (!authorization || authorization->rfind(prefix, 0) != 0 || authorization->size() == prefix.size()) {
      reply.error(401, "unauthorized", "missing access token");
      answer();
      return;
    }
    grant = grantForToken(authorization->substr(prefix.size()));
    if (!grant || grant->expired) {
      reply.error(401, "unauthorized", grant ? "expired access token" : "invalid access token");
      answer();
      return;
    }
  }
  // Checked after the token, so a request that lacks both on an authorised route gets 401 rather
  // than 400.
  if (found->options.requiresClientId) {
    const auto clientId = record.queryValue("client_id");
    if (!clientId || clientId->empty()) {
      reply.error(400, "missing_client_id");
      answer();
      return;
    }
  }

  // The grant is empty on routes that do not ask for authorisation. No lock is held from here on,
  // so the handler can call methods such as issueToken() that lock mutex_ themselves.
  Call call(*this, record, std::move(args), std::move(grant));
  found->handler(call, reply);
  answer();
}

}  // namespace sandbox
