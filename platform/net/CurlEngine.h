#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HeaderFields.h"
#include "platform/net/Request.h"

namespace net {

class TrustStore;

// What the engine learnt about one transfer.
struct TransferOutcome {
  int curlCode = 0;        // CURLcode; 0 when the exchange completed
  std::string curlMessage; // libcurl's text for a failure
  long osErrno = 0;        // the system's error of a failed connect (refused, unreachable ...)
  long statusCode = 0;     // 0 without an HTTP response
  HeaderFields headers;
  std::string body;
  std::string url;         // the effective URL
};

// The process's HTTP engine: libcurl's multi interface driven by the main run loop. Its sockets
// and its timer are sources of the loop's one wait, so a transfer starts and completes on the main
// thread with no hand-off, and every transfer of the process shares one connection cache
// (keep-alive reuse per host). Name resolution runs in libcurl's resolver thread; TLS handshakes
// are non-blocking steps of the transfer.
//
// Peer and host verification are always on and only https is spoken. Redirects are followed
// for GET only: any other method takes a 3xx as its answer. A request that is not safe to repeat
// (anything but GET, HEAD and OPTIONS, unless it carries an idempotency key) leaves at most once: it goes out on a fresh connection and
// libcurl may not rewind its body, so a connection lost before its answer fails the transfer
// instead of sending the request again.
//
// A request's timeout is the real time without a byte moving; its whole deadline, if it has one,
// runs on the loop's clock (a loop timer on the main loop, the progress callback's look at the
// clock on another thread), so that a test's manual clock drives it as it drives every delay.
//
// Answers are taken in by the loop's pass: in one pass its transfers together take in at most
// kAnswerBytesPerPass bytes of answer bodies (libcurl alone would decrypt and hand over whatever
// the sockets hold, megabytes in one pass on a fast link). A transfer that reaches the bound is
// paused and goes on in the next pass, the longest paused first.
class CurlEngine {
 public:
  using Done = std::function<void(TransferOutcome)>;
  struct Transfer;  // one request in flight (defined where the options are set)

  static CurlEngine& shared();

  // Main thread: the transfer is added at once and `done` runs on the main run loop, never inside
  // this call. From another thread the start is handed to the main run loop. The transfers
  // started before the engine is set up (the launch's) wait until the loop next waits for events:
  // libcurl and OpenSSL are set up then, after the work the launch posted (restoring the login,
  // the first screen), instead of inside it.
  void start(std::uint64_t id, const Request& request, std::shared_ptr<const TrustStore> trust, Done done);
  // The transfer ends without calling its completion.
  void cancel(std::uint64_t id);

  // One transfer on the calling thread with a handle of its own, waiting for its end: for
  // background queues that must not depend on the main run loop (the record upload). The same
  // rules as above apply.
  static TransferOutcome perform(Request request, const std::shared_ptr<const TrustStore>& trust);

  // A connection one background thread keeps across its transfers, one at a time: the next
  // transfer to the same server goes out on it instead of after a new TLS handshake. Not shared
  // between threads; a transfer that failed leaves nothing kept.
  class KeptConnection {
   public:
    KeptConnection() = default;
    ~KeptConnection();
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;
    TransferOutcome perform(Request request, const std::shared_ptr<const TrustStore>& trust);

   private:
    void* easy_ = nullptr;
  };

  // A millisecond or two of decrypting and copying: a pass keeps most of a frame for drawing.
  static constexpr std::size_t kAnswerBytesPerPass = 512u << 10;
  // The most answer bytes the main loop's transfers took in within one pass (tests), and its reset.
  std::size_t mostAnswerBytesInOnePass() const { return mostTakenInPass_; }
  void resetMostAnswerBytesInOnePass() { mostTakenInPass_ = 0; }

  // Seconds until the engine's earliest timer wakes the main loop (libcurl's, or the watch for
  // transfers that stopped moving); none while no timer is armed, as when nothing is in flight,
  // so that an idle loop sleeps until an event.
  std::optional<double> secondsUntilTimer() const;

  // Whether the transport may send `method` again by itself (GET, HEAD, OPTIONS).
  static bool mayRepeat(const std::string& method);
  // The same for a request: also one that carries an "Idempotency-Key", since the server takes
  // a repeat of it once.
  static bool mayRepeat(const Request& request);

  ~CurlEngine();
  CurlEngine(const CurlEngine&) = delete;
  CurlEngine& operator=(const CurlEngine&) = delete;

 private:
  CurlEngine();
  // libcurl's global state, the multi handle and the timer, made before the first transfer.
  void setUp();
  // Adds the transfers that waited for the set-up.
  void addWaitingTransfers();
  void addTransfer(const std::shared_ptr<Transfer>& transfer);
  void finishTransfer(void* easy, int code);
  void processMessages();
  // Takes the transfer's handle back for a later transfer.
  void recycle(Transfer& transfer, bool reusable);
  // Puts a repeatable transfer that lost its kept-alive connection before any answer back in,
  // once, on a new connection; false when it ends as it is.
  bool resendOnNewConnection(void* easy, Transfer& transfer, int code);

  // libcurl's socket and timer callbacks, and the loop's sources that serve them.
  static int onSocket(void* easy, int socket, int what, void* engine, void* socketData);
  static int onTimer(void* multi, long timeoutMs, void* engine);
  void watchSocket(int socket, int what);
  void socketReady(int socket, short revents);
  void armTimer(long timeoutMs);
  void timerFired();
  // The engine's watch for transfers that moved no byte for their timeout: armed for the
  // earliest such moment while transfers run, disarmed when none does.
  void armStallWatch();
  void stallWatchFired();
  void failStalled(void* easy);
  // The request's whole deadline passed on the loop's clock, however its bytes moved.
  void deadlinePassed(Transfer& transfer);
  // Ends a running transfer as timed out and completes it.
  void failTimedOut(void* easy);
  // The body callback of transfers on the main loop: the pass's bound, then the common one.
  static std::size_t onPacedBody(char* data, std::size_t size, std::size_t count, void* transfer);
  // Whether a transfer on the main loop may take in `length` more bytes of its answer in this
  // pass; when not, it is paused and put in line for the next pass.
  bool admitBody(Transfer& transfer, std::size_t length);
  // Goes on with paused transfers, the longest paused first, while the pass has bytes left.
  void resumePaused();
  // Runs libcurl's due work that asked for "now" (set from the timer callback), then hands the
  // finished transfers to their completions: at once, or on a later pass of the loop when the
  // caller is inside start().
  void serviceDueWork(bool completeNow);

  void* multi_ = nullptr;
  int timerFd_ = -1;
  foundation::EventSourceId timerSource_ = 0;
  bool dueNow_ = false;
  // When the timer descriptor fires, in CLOCK_MONOTONIC nanoseconds; 0 while disarmed.
  std::int64_t armedAt_ = 0;
  int stallFd_ = -1;
  foundation::EventSourceId stallSource_ = 0;
  std::int64_t stallArmedAt_ = 0;
  std::unordered_map<int, foundation::EventSourceId> sockets_;
  std::unordered_map<void*, std::shared_ptr<Transfer>> running_;
  // Started before the set-up, in their order, and the source that adds them when the loop waits.
  std::vector<std::shared_ptr<Transfer>> waiting_;
  int idleFd_ = -1;
  foundation::EventSourceId idleSource_ = 0;
  std::vector<void*> idleHandles_;
  // The pass the byte bound was last counted for, what is left of it, and what was taken.
  std::uint64_t boundPass_ = ~std::uint64_t{0};
  std::size_t passBytesLeft_ = 0;
  std::size_t takenInPass_ = 0;
  std::size_t mostTakenInPass_ = 0;
  // Paused transfers by handle, longest paused first, and the descriptor that wakes the next
  // pass for them (readable while asked).
  std::deque<void*> paused_;
  int resumeFd_ = -1;
  foundation::EventSourceId resumeSource_ = 0;
  bool resumeAsked_ = false;
};

}  // namespace net
