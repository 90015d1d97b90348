#include "platform/net/CurlEngine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "platform/net/TrustStore.h"

namespace net {

struct CurlEngine::Transfer {
  std::uint64_t id = 0;
  Request request;
  std::shared_ptr<const TrustStore> trust;
  Done done;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  TransferOutcome outcome;
  // How much of the body libcurl has read; a body is read once and never rewound.
  std::size_t bodyOffset = 0;
  // Whether the transfer already went out again on a new connection after losing a kept-alive one.
  bool resentFresh = false;
  // Set when the answer was cut for passing the request's size limit (or declaring a larger one).
  bool tooLarge = false;
  // The engine's own watch for a transfer that stops moving (see configure): when bytes last
  // moved (CLOCK_MONOTONIC nanoseconds), how many had moved then, and how long it may stand still.
  std::int64_t lastProgress = 0;
  curl_off_t bytesMoved = -1;
  std::int64_t stallLimit = 0;
  // Paused for the pass's bound on answer bytes (transfers on the main loop only).
  bool paused = false;
  // The whole exchange's end on the run loop's clock: a loop timer for transfers on the main
  // loop, the moment (the loop's monotonic milliseconds) that the progress callback checks for
  // one on another thread.
  foundation::WorkHandle deadline;
  std::int64_t deadlineAt = 0;
  bool pastDeadline = false;
  // Ended by the progress callback of a transfer on another thread for standing still.
  bool stalled = false;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }
};

namespace {

std::int64_t monotonicNanos() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The body is kept only up to the request's limit: a larger answer ends the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlEngine::Transfer*>(user);
  std::string& body = transfer->outcome.body;
  const std::size_t length = size * count;
  if (length > transfer->request.maximumAnswerBytes() - std::min(body.size(), transfer->request.maximumAnswerBytes())) {
    transfer->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  body.append(data, length);
  return length;
}

// The length a "Content-Length" field declares (the largest number when it does not fit); none
// for another field or a value that is no number.
std::optional<std::uint64_t> declaredLength(std::string_view name, std::string_view value) {
  constexpr std::string_view kField = "content-length";
  if (name.size() != kField.size()) return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kField[i]) return std::nullopt;
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  std::uint64_t declared = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), declared);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  if (error != std::errc()) return std::nullopt;
  return declared;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlEngine::Transfer*>(user);
  if (transfer->stallLimit) transfer->lastProgress = monotonicNanos();
  TransferOutcome* outcome = &transfer->outcome;
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or an interim answer): forget the earlier one's fields.
    outcome->headers = HeaderFields();
    outcome->body.clear();
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (transfer->request.method() != "HEAD") {
      if (const auto declared = declaredLength(line.substr(0, colon), value)) {
        // An answer that says it is larger than allowed is refused before its body is read.
        if (*declared > transfer->request.maximumAnswerBytes()) {
          transfer->tooLarge = true;
          return 0;
        }
        // Room for the whole body: grown by doubling, a body of megabytes is copied whole into
        // new pages in one piece of a pass.
        outcome->body.reserve(static_cast<std::size_t>(*declared));
      }
    }
    outcome->headers.add(line.substr(0, colon), value);
  }
  return size * count;
}

// The body of a request that goes out at most once, handed over as libcurl reads it.
size_t onReadBody(char* buffer, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlEngine::Transfer*>(user);
  const std::string* body = transfer->request.body() ? &*transfer->request.body() : nullptr;
  if (!body || transfer->bodyOffset >= body->size()) return 0;
  const std::size_t length = std::min(size * count, body->size() - transfer->bodyOffset);
  std::memcpy(buffer, body->data() + transfer->bodyOffset, length);
  transfer->bodyOffset += length;
  return length;
}

// libcurl asks to rewind when it wants to send the request again (a reused connection that died
// before the answer). Refused: the transfer fails, and whoever sent it decides what comes next.
int onSeekBody(void*, curl_off_t, int) { return CURL_SEEKFUNC_FAIL; }

// Puts the system's roots and the configured CA file's certificates in place of what libcurl
// loaded; verification itself stays as libcurl set it (peer and host name).
CURLcode onSslContext(CURL*, void* sslContext, void* user) {
  const auto* trust = static_cast<const TrustStore*>(user);
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), trust->store());
  return CURLE_OK;
}

// Called by libcurl whenever it works on the transfer; only bytes that moved count as progress.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* transfer = static_cast<CurlEngine::Transfer*>(user);
  if (received + sent != transfer->bytesMoved) {
    transfer->bytesMoved = received + sent;
    transfer->lastProgress = monotonicNanos();
  }
  return 0;
}

// A transfer on a background thread: libcurl calls this at least about once a second, bytes
// moving or not. It ends one whose bytes stood still for its timeout (real time, as the engine
// watches those on the main loop), and one past its deadline on the loop's clock.
int onBackgroundProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* transfer = static_cast<CurlEngine::Transfer*>(user);
  const std::int64_t now = monotonicNanos();
  if (received + sent != transfer->bytesMoved) {
    transfer->bytesMoved = received + sent;
    transfer->lastProgress = now;
  } else if (now - transfer->lastProgress >= transfer->stallLimit) {
    transfer->stalled = true;
    return 1;
  }
  if (transfer->deadlineAt != 0 && foundation::RunLoop::main().monotonicMillis() >= transfer->deadlineAt) {
    transfer->pastDeadline = true;
    return 1;
  }
  return 0;
}

bool methodHasBodySlot(const std::string& method) { return method != "GET" && method != "HEAD"; }

// Every option of a transfer; `transfer` outlives the handle's use. `engineWatchesStall`: the
// engine fails the transfer itself when nothing moved for its timeout (transfers on the main
// loop); otherwise libcurl's low-speed check does, which looks at the transfer every second.
void configure(CURL* easy, CurlEngine::Transfer& transfer, bool engineWatchesStall) {
  const Request& request = transfer.request;
  const std::string& method = request.method();

  curl_easy_setopt(easy, CURLOPT_URL, request.url().c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
  // Only https, also after a redirect; the peer's certificate and name are always checked.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // A redirect is followed for GET only: libcurl would turn a redirected POST into a GET whose
  // answer then passes for the POST's.
  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  } else {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  }
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (transfer.trust) {
    // The CA file also keys libcurl's connection reuse, so that a connection verified under
    // another trust setting is not taken for this one.
    curl_easy_setopt(easy, CURLOPT_CAINFO, transfer.trust->caFile().c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<TrustStore*>(transfer.trust.get()));
  }
  // The timeout is the time without progress, as the platform measures it: no byte moved for
  // that long (libcurl's low-speed check would also end an answer that trickles slower than a
  // byte a second).
  const long timeout = std::max(1L, static_cast<long>(request.timeoutInterval()));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
  transfer.stallLimit = static_cast<std::int64_t>(timeout) * 1000000000;
  transfer.lastProgress = monotonicNanos();
  transfer.bytesMoved = -1;
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  if (engineWatchesStall) {
    // A long poll waits without a byte moving: libcurl's check would wake the loop every second
    // of it, the engine's wakes once, when the time is up.
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  } else {
    // The whole exchange's bound runs on the loop's clock, as every other delay does (a test's
    // manual clock drives it): the progress callback ends a transfer on another thread, the
    // engine's timer one on the main loop (addTransfer).
    if (request.deadlineInterval() > 0) {
      transfer.deadlineAt = foundation::RunLoop::main().monotonicMillis() +
                            std::max<std::int64_t>(1, static_cast<std::int64_t>(request.deadlineInterval() * 1000));
    }
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onBackgroundProgress);
  }

  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);

  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
    }
    // Without a body this sends "Content-Length: 0".
    const std::size_t size = request.body() ? request.body()->size() : 0;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    if (CurlEngine::mayRepeat(request)) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body() ? request.body()->data() : "");
    } else {
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, onReadBody);
      curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
      curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, onSeekBody);
      curl_easy_setopt(easy, CURLOPT_SEEKDATA, &transfer);
    }
  }
  if (!CurlEngine::mayRepeat(request)) {
    // libcurl re-sends a request by itself when a reused connection turns out dead before the
    // answer, although the server may have acted on it. A fresh connection is never retried so;
    // the refused rewind above covers an empty body too.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  }

  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers().fields()) {
    // "Name;" is how libcurl sends a field with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  if (methodHasBodySlot(method) && !request.headerValue("Content-Type")) {
    list = curl_slist_append(list, "Content-Type:");  // not libcurl's form default
  }
  list = curl_slist_append(list, "Expect:");
  transfer.headerList = list;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
}

// The outcome's status, effective URL and failure text once the handle is done.
void readOutcome(CURL* easy, CurlEngine::Transfer& transfer, CURLcode code) {
  TransferOutcome& outcome = transfer.outcome;
  if (transfer.tooLarge) {
    // Cut by the size limit: no part of the answer is handed on.
    code = CURLE_FILESIZE_EXCEEDED;
    outcome.body.clear();
    std::snprintf(transfer.errorBuffer, sizeof transfer.errorBuffer, "the answer is larger than %zu bytes",
                  transfer.request.maximumAnswerBytes());
  } else if (transfer.stalled) {
    code = CURLE_OPERATION_TIMEDOUT;
    std::snprintf(transfer.errorBuffer, sizeof transfer.errorBuffer,
                  "Operation timed out: nothing moved for %lld seconds",
                  static_cast<long long>(transfer.stallLimit / 1000000000));
  } else if (transfer.pastDeadline) {
    code = CURLE_OPERATION_TIMEDOUT;
    std::snprintf(transfer.errorBuffer, sizeof transfer.errorBuffer,
                  "Operation timed out: the whole exchange took longer than %g seconds",
                  transfer.request.deadlineInterval());
  }
  outcome.curlCode = code;
  if (code != CURLE_OK) {
    outcome.curlMessage = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(code);
    long osErrno = 0;
    if (curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK) outcome.osErrno = osErrno;
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  outcome.statusCode = status;
  char* effective = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
  outcome.url = effective ? effective : transfer.request.url();
}

}  // namespace

bool CurlEngine::mayRepeat(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

bool CurlEngine::mayRepeat(const Request& request) {
  if (mayRepeat(request.method())) return true;
  const auto key = request.headerValue("Idempotency-Key");
  return key && !key->empty();
}

CurlEngine& CurlEngine::shared() {
  static CurlEngine engine;
  return engine;
}

CurlEngine::CurlEngine() {
  // Made first, so that it outlives this engine, whose sources it holds.
  (void)foundation::RunLoop::main();
}

void CurlEngine::setUp() {
  if (multi_) return;
  // Thread-safe in this libcurl (the record upload may set it up from its own thread).
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  CURLM* multi = static_cast<CURLM*>(multi_);
  curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlEngine::onSocket);
  curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlEngine::onTimer);
  curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
  // libcurl's timeouts are real time; the loop's own clock may be a test's manual one, so the
  // timer is a descriptor of the loop's wait rather than a loop timer.
  timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  stallFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  resumeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CurlEngine::~CurlEngine() {
  waiting_.clear();
  if (idleSource_) foundation::RunLoop::main().removeEventSource(idleSource_);
  if (idleFd_ >= 0) ::close(idleFd_);
  if (!multi_) return;
  CURLM* multi = static_cast<CURLM*>(multi_);
  // Nothing calls back into a half-destroyed engine.
  curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, nullptr);
  curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, nullptr);
  for (auto& [easy, transfer] : running_) curl_multi_remove_handle(multi, easy);
  running_.clear();
  for (void* easy : idleHandles_) curl_easy_cleanup(static_cast<CURL*>(easy));
  idleHandles_.clear();
  auto& loop = foundation::RunLoop::main();
  for (const auto& [socket, source] : sockets_) loop.removeEventSource(source);
  sockets_.clear();
  if (timerSource_) loop.removeEventSource(timerSource_);
  if (timerFd_ >= 0) ::close(timerFd_);
  if (stallSource_) loop.removeEventSource(stallSource_);
  if (stallFd_ >= 0) ::close(stallFd_);
  if (resumeSource_) loop.removeEventSource(resumeSource_);
  if (resumeFd_ >= 0) ::close(resumeFd_);
  curl_multi_cleanup(multi);
}

void CurlEngine::start(std::uint64_t id, const Request& request, std::shared_ptr<const TrustStore> trust,
                       Done done) {
  auto transfer = std::make_shared<Transfer>();
  transfer->id = id;
  transfer->request = request;
  transfer->trust = std::move(trust);
  transfer->done = std::move(done);
  auto& loop = foundation::RunLoop::main();
  if (!loop.isMainThread()) {
    loop.post([transfer] { shared().addTransfer(transfer); });
    return;
  }
  if (!multi_) {
    waiting_.push_back(transfer);
    if (idleSource_) return;
    // A descriptor that is always ready: its callback runs at the loop's next wait.
    idleFd_ = ::eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC);
    if (idleFd_ >= 0) {
      idleSource_ = loop.addEventSource(idleFd_, POLLIN, [](short) { shared().addWaitingTransfers(); });
    } else {
      loop.post([] { shared().addWaitingTransfers(); });
    }
    return;
  }
  addTransfer(transfer);
}

void CurlEngine::addWaitingTransfers() {
  if (idleSource_) {
    foundation::RunLoop::main().removeEventSource(idleSource_);
    idleSource_ = 0;
  }
  if (idleFd_ >= 0) {
    ::close(idleFd_);
    idleFd_ = -1;
  }
  std::vector<std::shared_ptr<Transfer>> waiting;
  waiting.swap(waiting_);
  for (const auto& transfer : waiting) addTransfer(transfer);
}

void CurlEngine::cancel(std::uint64_t id) {
  auto& loop = foundation::RunLoop::main();
  if (!loop.isMainThread()) {
    loop.post([id] { shared().cancel(id); });
    return;
  }
  auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [id](const auto& transfer) { return transfer->id == id; });
  if (waiting != waiting_.end()) {
    waiting_.erase(waiting);
    return;
  }
  auto it = std::find_if(running_.begin(), running_.end(), [id](const auto& entry) { return entry.second->id == id; });
  if (it == running_.end()) return;
  std::shared_ptr<Transfer> transfer = it->second;
  running_.erase(it);
  transfer->deadline.cancel();
  if (running_.empty()) armStallWatch();  // nothing left to watch
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer->easy);
  recycle(*transfer, false);
  serviceDueWork(false);
}

void CurlEngine::recycle(Transfer& transfer, bool reusable) {
  if (!transfer.easy) return;
  // Kept handles spare an allocation per request; the connections live in the multi handle. A
  // handle whose transfer failed is dropped: a reset does not clear all of libcurl's state.
  constexpr std::size_t kKeptHandles = 8;
  if (reusable && idleHandles_.size() < kKeptHandles) {
    curl_easy_reset(transfer.easy);
    idleHandles_.push_back(transfer.easy);
    transfer.easy = nullptr;
  }
}

bool CurlEngine::resendOnNewConnection(void* handle, Transfer& transfer, int code) {
  // libcurl re-sends a repeatable request by itself when a reused connection dies under it, but
  // only on the next kept-alive connection, a few times: after a burst the pool may hold more
  // connections than that, all closed by the server for idleness at once. When every try went
  // out on a kept-alive connection, one more on a new connection reaches the server; a request
  // that got any answer is not sent again.
  switch (static_cast<CURLcode>(code)) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      break;
    default:
      return false;
  }
  if (transfer.resentFresh || !mayRepeat(transfer.request)) return false;
  auto* easy = static_cast<CURL*>(handle);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status != 0 || !transfer.outcome.body.empty()) return false;
  // A new connection that was lost too is the server's answer; only kept-alive ones are suspect.
  long newConnections = 0;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections);
  if (newConnections != 0) return false;
  transfer.resentFresh = true;
  transfer.lastProgress = monotonicNanos();
  transfer.bytesMoved = -1;
  transfer.outcome = TransferOutcome{};
  transfer.errorBuffer[0] = '\0';
  CURLM* multi = static_cast<CURLM*>(multi_);
  curl_multi_remove_handle(multi, easy);
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  curl_multi_add_handle(multi, easy);
  return true;
}

void CurlEngine::addTransfer(const std::shared_ptr<Transfer>& transfer) {
  setUp();
  auto& loop = foundation::RunLoop::main();
  if (!timerSource_ && timerFd_ >= 0) {
    timerSource_ = loop.addEventSource(timerFd_, POLLIN, [this](short) { timerFired(); });
  }
  if (!stallSource_ && stallFd_ >= 0) {
    stallSource_ = loop.addEventSource(stallFd_, POLLIN, [this](short) { stallWatchFired(); });
  }
  if (!resumeSource_ && resumeFd_ >= 0) {
    resumeSource_ = loop.addEventSource(resumeFd_, POLLIN, [this](short) { resumePaused(); });
  }
  CURL* easy = nullptr;
  if (!idleHandles_.empty()) {
    easy = static_cast<CURL*>(idleHandles_.back());
    idleHandles_.pop_back();
  } else {
    easy = curl_easy_init();
  }
  if (!easy || timerFd_ < 0) {
    if (easy) curl_easy_cleanup(easy);
    // Completed on a later pass of the loop, never inside the caller's start().
    loop.post([transfer] {
      transfer->outcome.curlCode = CURLE_FAILED_INIT;
      transfer->outcome.curlMessage = "cannot set up a transfer";
      Done done = std::move(transfer->done);
      if (done) done(std::move(transfer->outcome));
    });
    return;
  }
  transfer->easy = easy;
  configure(easy, *transfer, true);
  if (resumeSource_) curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlEngine::onPacedBody);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  running_[easy] = transfer;
  curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
  armStallWatch();
  if (transfer->request.deadlineInterval() > 0) {
    // In every mode: a dragged scroll view holds no request past its deadline.
    std::weak_ptr<Transfer> weak = transfer;
    transfer->deadline = loop.postAfter(transfer->request.deadlineInterval(), [this, weak] {
      if (auto running = weak.lock()) deadlinePassed(*running);
    });
  }
  // The request goes out now where it can (a kept-alive connection); a transfer that ends at
  // once completes on a later pass of the loop.
  serviceDueWork(false);
}

std::size_t CurlEngine::onPacedBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // libcurl keeps the refused piece and hands it over again once the transfer goes on.
  if (size * count != 0 && !shared().admitBody(*transfer, size * count)) return CURL_WRITEFUNC_PAUSE;
  return onBody(data, size, count, user);
}

bool CurlEngine::admitBody(Transfer& transfer, std::size_t length) {
  const std::uint64_t pass = foundation::RunLoop::main().passCount();
  if (pass != boundPass_) {
    boundPass_ = pass;
    passBytesLeft_ = kAnswerBytesPerPass;
    takenInPass_ = 0;
  }
  if (passBytesLeft_ == 0) {
    transfer.paused = true;
    paused_.push_back(transfer.easy);
    if (!resumeAsked_) {
      // Readable until the next pass reads it: that pass goes on with the paused ones.
      const std::uint64_t one = 1;
      [[maybe_unused]] auto put = ::write(resumeFd_, &one, sizeof one);
      resumeAsked_ = true;
    }
    return false;
  }
  // The piece that reaches the bound is taken whole: at most one piece (16 KiB) over it.
  passBytesLeft_ -= std::min(passBytesLeft_, length);
  takenInPass_ += length;
  mostTakenInPass_ = std::max(mostTakenInPass_, takenInPass_);
  return true;
}

void CurlEngine::resumePaused() {
  std::uint64_t count = 0;
  [[maybe_unused]] auto got = ::read(resumeFd_, &count, sizeof count);
  resumeAsked_ = false;
  // Each paused transfer has one turn in a pass at most; one that pauses again goes to the back
  // of the line, behind those that got no turn.
  for (std::size_t turns = paused_.size(); turns > 0 && !paused_.empty(); --turns) {
    if (foundation::RunLoop::main().passCount() == boundPass_ && passBytesLeft_ == 0) break;
    void* easy = paused_.front();
    paused_.pop_front();
    auto it = running_.find(easy);
    // Ended or cancelled meanwhile (its handle may even serve another transfer now).
    if (it == running_.end() || !it->second->paused) continue;
    std::shared_ptr<Transfer> transfer = it->second;
    transfer->paused = false;
    // Hands the kept piece over and asks to be run now: the transfer reads on at once.
    curl_easy_pause(static_cast<CURL*>(easy), CURLPAUSE_CONT);
    serviceDueWork(true);
  }
  if (!paused_.empty() && !resumeAsked_) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto put = ::write(resumeFd_, &one, sizeof one);
    resumeAsked_ = true;
  }
}

void CurlEngine::finishTransfer(void* easy, int code) {
  auto it = running_.find(easy);
  if (it == running_.end()) return;
  std::shared_ptr<Transfer> transfer = it->second;
  if (resendOnNewConnection(easy, *transfer, code)) return;
  running_.erase(it);
  transfer->deadline.cancel();
  if (running_.empty()) armStallWatch();  // nothing left to watch
  readOutcome(static_cast<CURL*>(easy), *transfer, static_cast<CURLcode>(code));
  // Out of the multi handle before the completion, which may start or cancel other transfers.
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
  recycle(*transfer, code == CURLE_OK);
  Done done = std::move(transfer->done);
  if (done) done(std::move(transfer->outcome));
}

void CurlEngine::processMessages() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  for (int pass = 0; pass < 16; ++pass) {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) finishTransfer(message->easy_handle, message->data.result);
    }
    // Taking a handle out, or a completion's own requests, may have asked to run now.
    if (!dueNow_) return;
    dueNow_ = false;
    int running = 0;
    curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
  }
  if (dueNow_) {
    dueNow_ = false;
    armTimer(1);
  }
}

void CurlEngine::serviceDueWork(bool completeNow) {
  CURLM* multi = static_cast<CURLM*>(multi_);
  // Bounded: libcurl may keep asking for "now" while a step cannot finish.
  for (int pass = 0; dueNow_ && pass < 16; ++pass) {
    dueNow_ = false;
    int running = 0;
    curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
  }
  if (dueNow_) {
    dueNow_ = false;
    armTimer(1);
  }
  if (completeNow) {
    processMessages();
    return;
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto it = running_.find(message->easy_handle);
    if (it == running_.end()) continue;
    // Taken out now; its completion waits for the loop.
    std::shared_ptr<Transfer> transfer = it->second;
    CURL* easy = message->easy_handle;
    if (resendOnNewConnection(easy, *transfer, message->data.result)) {
      dueNow_ = true;
      continue;
    }
    running_.erase(it);
    transfer->deadline.cancel();
    if (running_.empty()) armStallWatch();  // nothing left to watch
    readOutcome(easy, *transfer, message->data.result);
    curl_multi_remove_handle(multi, easy);
    recycle(*transfer, message->data.result == CURLE_OK);
    foundation::RunLoop::main().post([transfer] {
      Done done = std::move(transfer->done);
      if (done) done(std::move(transfer->outcome));
    });
  }
  if (dueNow_) {
    dueNow_ = false;
    armTimer(1);
  }
}

int CurlEngine::onSocket(void*, int socket, int what, void* engine, void*) {
  static_cast<CurlEngine*>(engine)->watchSocket(socket, what);
  return 0;
}

int CurlEngine::onTimer(void*, long timeoutMs, void* engine) {
  static_cast<CurlEngine*>(engine)->armTimer(timeoutMs);
  return 0;
}

void CurlEngine::watchSocket(int socket, int what) {
  auto& loop = foundation::RunLoop::main();
  auto found = sockets_.find(socket);
  if (what == CURL_POLL_REMOVE) {
    if (found != sockets_.end()) {
      loop.removeEventSource(found->second);
      sockets_.erase(found);
    }
    return;
  }
  short events = 0;
  if (what & CURL_POLL_IN) events |= POLLIN;
  if (what & CURL_POLL_OUT) events |= POLLOUT;
  if (found != sockets_.end()) {
    loop.updateEventSource(found->second, events);
  } else {
    sockets_[socket] = loop.addEventSource(socket, events, [this, socket](short revents) { socketReady(socket, revents); });
  }
}

void CurlEngine::socketReady(int socket, short revents) {
  int flags = 0;
  if (revents & (POLLIN | POLLHUP)) flags |= CURL_CSELECT_IN;
  if (revents & POLLOUT) flags |= CURL_CSELECT_OUT;
  if (revents & (POLLERR | POLLNVAL)) flags |= CURL_CSELECT_ERR;
  int running = 0;
  curl_multi_socket_action(static_cast<CURLM*>(multi_), socket, flags, &running);
  serviceDueWork(true);
}

void CurlEngine::armTimer(long timeoutMs) {
  if (timerFd_ < 0) return;
  if (timeoutMs < 0) {
    // libcurl wants no timer: a firing left armed would wake the loop for nothing.
    if (armedAt_ != 0) {
      itimerspec off{};
      ::timerfd_settime(timerFd_, 0, &off, nullptr);
      armedAt_ = 0;
    }
    return;
  }
  if (timeoutMs == 0) {
    // Served right after the libcurl call that asked for it (serviceDueWork).
    dueNow_ = true;
    return;
  }
  const std::int64_t at = monotonicNanos() + static_cast<std::int64_t>(timeoutMs) * 1000000;
  // Setting the timer costs a system call: an earlier firing already armed serves, since every
  // firing asks libcurl for its next deadline.
  if (armedAt_ != 0 && armedAt_ <= at) return;
  itimerspec spec{};
  spec.it_value.tv_sec = at / 1000000000;
  spec.it_value.tv_nsec = at % 1000000000;
  ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
  armedAt_ = at;
}

void CurlEngine::timerFired() {
  std::uint64_t expirations = 0;
  [[maybe_unused]] auto got = ::read(timerFd_, &expirations, sizeof expirations);
  armedAt_ = 0;
  CURLM* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
  serviceDueWork(true);
  // Earlier than libcurl asked, perhaps: arm for what it wants now.
  long next = -1;
  curl_multi_timeout(multi, &next);
  if (next >= 0) armTimer(std::max(next, 1L));
}

std::optional<double> CurlEngine::secondsUntilTimer() const {
  if (dueNow_) return 0.0;
  std::optional<double> earliest;
  for (int fd : {timerFd_, stallFd_}) {
    itimerspec left{};
    if (fd < 0 || ::timerfd_gettime(fd, &left) != 0) continue;
    if (left.it_value.tv_sec == 0 && left.it_value.tv_nsec == 0) continue;  // disarmed
    const double seconds = static_cast<double>(left.it_value.tv_sec) + static_cast<double>(left.it_value.tv_nsec) / 1e9;
    if (!earliest || seconds < *earliest) earliest = seconds;
  }
  return earliest;
}

void CurlEngine::armStallWatch() {
  if (stallFd_ < 0) return;
  std::int64_t earliest = 0;
  for (const auto& [easy, transfer] : running_) {
    if (!transfer->stallLimit) continue;
    const std::int64_t at = transfer->lastProgress + transfer->stallLimit;
    if (earliest == 0 || at < earliest) earliest = at;
  }
  if (earliest == stallArmedAt_) return;
  // Progress only moves a transfer's moment later: an earlier firing finds it and arms again.
  if (earliest != 0 && stallArmedAt_ != 0 && stallArmedAt_ <= earliest) return;
  itimerspec spec{};
  if (earliest != 0) {
    spec.it_value.tv_sec = earliest / 1000000000;
    spec.it_value.tv_nsec = std::max<std::int64_t>(1, earliest % 1000000000);
  }
  ::timerfd_settime(stallFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
  stallArmedAt_ = earliest;
}

void CurlEngine::stallWatchFired() {
  std::uint64_t expirations = 0;
  [[maybe_unused]] auto got = ::read(stallFd_, &expirations, sizeof expirations);
  stallArmedAt_ = 0;
  const std::int64_t now = monotonicNanos();
  std::vector<void*> stalled;
  for (const auto& [easy, transfer] : running_) {
    if (transfer->stallLimit && now - transfer->lastProgress >= transfer->stallLimit) stalled.push_back(easy);
  }
  for (void* easy : stalled) failStalled(easy);
  if (!stalled.empty()) serviceDueWork(true);
  armStallWatch();
}

void CurlEngine::failStalled(void* easy) {
  auto it = running_.find(easy);
  if (it == running_.end()) return;
  std::snprintf(it->second->errorBuffer, sizeof it->second->errorBuffer,
                "Operation timed out: nothing moved for %lld seconds",
                static_cast<long long>(it->second->stallLimit / 1000000000));
  failTimedOut(easy);
}

void CurlEngine::deadlinePassed(Transfer& transfer) {
  const auto it = transfer.easy ? running_.find(transfer.easy) : running_.end();
  if (it == running_.end() || it->second.get() != &transfer) return;  // ended meanwhile
  transfer.pastDeadline = true;
  failTimedOut(it->first);
  serviceDueWork(true);
  armStallWatch();
}

void CurlEngine::failTimedOut(void* easy) {
  auto it = running_.find(easy);
  if (it == running_.end()) return;
  std::shared_ptr<Transfer> transfer = it->second;
  running_.erase(it);
  transfer->deadline.cancel();
  readOutcome(static_cast<CURL*>(easy), *transfer, CURLE_OPERATION_TIMEDOUT);
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
  recycle(*transfer, false);
  Done done = std::move(transfer->done);
  if (done) done(std::move(transfer->outcome));
}

CurlEngine::KeptConnection::~KeptConnection() {
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
}

TransferOutcome CurlEngine::KeptConnection::perform(Request request, const std::shared_ptr<const TrustStore>& trust) {
  Transfer transfer;
  transfer.request = std::move(request);  // an upload's body is large: moved, not copied
  transfer.trust = trust;
  if (easy_) {
    // A reset keeps the handle's live connections and TLS sessions.
    curl_easy_reset(static_cast<CURL*>(easy_));
    transfer.easy = static_cast<CURL*>(easy_);
  } else {
    transfer.easy = curl_easy_init();
  }
  easy_ = nullptr;
  if (!transfer.easy) {
    transfer.outcome.curlCode = CURLE_FAILED_INIT;
    transfer.outcome.curlMessage = "cannot set up a transfer";
    return std::move(transfer.outcome);
  }
  configure(transfer.easy, transfer, false);
  const CURLcode code = curl_easy_perform(transfer.easy);
  readOutcome(transfer.easy, transfer, code);
  // Kept only after a transfer that ended well: a reset does not clear all of libcurl's state.
  if (code == CURLE_OK) {
    curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, nullptr);
    easy_ = transfer.easy;
    transfer.easy = nullptr;
  }
  return std::move(transfer.outcome);
}

TransferOutcome CurlEngine::perform(Request request, const std::shared_ptr<const TrustStore>& trust) {
  // A connection kept for this one transfer only.
  KeptConnection once;
  return once.perform(std::move(request), trust);
}

}  // namespace net
