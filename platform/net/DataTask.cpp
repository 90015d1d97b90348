#include "platform/net/DataTask.h"

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <curl/curl.h>

#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CurlEngine.h"
#include "platform/net/Errors.h"
#include "platform/net/TrustPolicy.h"

namespace net {

namespace {

using foundation::DomainError;

std::atomic<std::uint64_t> nextIdentifier{1};

// Running tasks by identifier: the engine never holds a task, only its number.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::unordered_map<std::uint64_t, std::shared_ptr<DataTask>>& registry() {
  static std::unordered_map<std::uint64_t, std::shared_ptr<DataTask>> tasks;
  return tasks;
}

std::shared_ptr<DataTask> findRunning(std::uint64_t identifier) {
  std::lock_guard lock(registryMutex());
  auto it = registry().find(identifier);
  return it == registry().end() ? nullptr : it->second;
}

std::shared_ptr<DataTask> takeRunning(std::uint64_t identifier) {
  std::lock_guard lock(registryMutex());
  auto it = registry().find(identifier);
  if (it == registry().end()) return nullptr;
  auto task = std::move(it->second);
  registry().erase(it);
  return task;
}

DomainError transportError(const TransferOutcome& outcome) {
  long code = kErrorUnknown;
  std::string text;
  switch (static_cast<CURLcode>(outcome.curlCode)) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      code = kErrorUnsupportedURL;
      text = "unsupported URL";
      break;
    case CURLE_URL_MALFORMAT:
      code = kErrorBadURL;
      text = "bad URL";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      code = kErrorCannotFindHost;
      text = "A server with the specified hostname could not be found.";
      break;
    case CURLE_COULDNT_CONNECT:
      code = kErrorCannotConnectToHost;
      text = "Could not connect to the server.";
      break;
    case CURLE_OPERATION_TIMEDOUT:
      code = kErrorTimedOut;
      text = "The request timed out.";
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      code = kErrorNetworkConnectionLost;
      text = "The network connection was lost.";
      break;
    case CURLE_FILESIZE_EXCEEDED:
      code = kErrorDataLengthExceedsMaximum;
      text = "The answer is larger than allowed.";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      code = kErrorServerCertificateUntrusted;
      text = "The certificate for this server is invalid.";
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
      code = kErrorSecureConnectionFailed;
      text = "An SSL error has occurred and a secure connection to the server cannot be made.";
      break;
    default:
      text = "An unknown error occurred.";
      break;
  }
  // A connect that found no route is not a refusal: the two call for different fixes.
  const bool unreachable = code == kErrorCannotConnectToHost &&
                           (outcome.osErrno == EHOSTUNREACH || outcome.osErrno == ENETUNREACH ||
                            outcome.osErrno == ENETDOWN);
  foundation::Json info = foundation::Json::object();
  if (!outcome.url.empty()) info[kErrorURLKey] = outcome.url;
  if (unreachable) info[kErrorUnreachableKey] = true;
  // libcurl's own words, for whoever reads the log; the screen shows the texts of the error.
  if (!outcome.curlMessage.empty()) info["detail"] = outcome.curlMessage;
  std::string message = failureMessage(code, unreachable, outcome.url);
  return DomainError(kErrorDomain, code, text,
                     message.empty() ? std::nullopt : std::optional<std::string>(std::move(message)), nullptr,
                     std::move(info));
}

// Answers larger than this are read off the main loop: reading JSON costs about a frame's time
// per few tens of kilobytes. Smaller ones are read at once, where the hand-over to another
// thread would cost more than the reading.
constexpr std::size_t kReadOffMainBytes = 64u << 10;

// Where large answers are read, one at a time.
foundation::SerialQueue& readingQueue() {
  static foundation::SerialQueue queue("net.answers");
  return queue;
}

std::atomic<std::uint64_t> answersReadOffMain{0};
std::atomic<std::uint64_t> answersReadOffMainDone{0};
std::atomic<std::uint64_t> answersUnread{0};

}  // namespace

// An answer on its way to its completion: completions run in the order the answers came, so an
// answer read quickly waits for a larger one that came before it. A cancelled task's answer
// leaves the line at once (nobody waits for it), and is not read if its reading has not begun.
// Main thread only, but for `dropped`, which the reading queue looks at.
struct DataTask::Delivery {
  std::uint64_t identifier = 0;
  std::shared_ptr<const Response> response;
  std::optional<foundation::Json> object;
  std::optional<DomainError> error;
  bool ready = false;
  std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
};

std::deque<std::shared_ptr<DataTask::Delivery>>& DataTask::deliveries() {
  static std::deque<std::shared_ptr<Delivery>> waiting;
  return waiting;
}

void DataTask::completeReadyDeliveries() {
  auto& waiting = deliveries();
  while (!waiting.empty() && waiting.front()->ready) {
    auto delivery = std::move(waiting.front());
    waiting.pop_front();
    auto task = takeRunning(delivery->identifier);
    if (!task) continue;  // cancelled while its answer was read, and told so
    task->complete(std::move(delivery->response), std::move(delivery->object), std::move(delivery->error));
  }
}

std::uint64_t DataTask::answersReadOffMainThread() { return answersReadOffMain.load(); }

std::uint64_t DataTask::answersReadOffMainThreadDone() { return answersReadOffMainDone.load(); }

std::uint64_t DataTask::answersLeftUnread() { return answersUnread.load(); }

DataTask::DataTask(Request request, std::shared_ptr<const JSONResponseSerializer> reader,
                   DataTaskCompletion completion)
    : identifier_(nextIdentifier++),
      request_(std::move(request)),
      reader_(std::move(reader)),
      completion_(std::move(completion)) {}

DataTask::~DataTask() = default;

void DataTask::resume() {
  if (state_ != State::Suspended) return;
  state_ = State::Running;
  {
    std::lock_guard lock(registryMutex());
    registry()[identifier_] = shared_from_this();
  }
  const std::uint64_t identifier = identifier_;
  // The engine completes on the main run loop, never inside this call.
  CurlEngine::shared().start(identifier, request_, TrustPolicy::currentStore(),
                             [identifier](TransferOutcome outcome) { deliver(identifier, std::move(outcome)); });
}

void DataTask::cancel() {
  if (state_ == State::Completed) return;
  const bool wasRunning = state_ == State::Running;
  auto self = takeRunning(identifier_);
  if (!self) self = shared_from_this();
  if (wasRunning) CurlEngine::shared().cancel(identifier_);
  // An answer in the line that is still being read: the ones behind it need not wait for it.
  for (auto& delivery : deliveries()) {
    if (delivery->identifier != identifier_ || delivery->ready) continue;
    delivery->dropped->store(true);
    delivery->ready = true;
    foundation::RunLoop::main().post([] { completeReadyDeliveries(); });
    break;
  }
  // Completed later on the main queue, never inside cancel().
  state_ = State::Completed;
  foundation::RunLoop::main().post([self] {
    self->complete(nullptr, std::nullopt,
                   makeError(kErrorCancelled, "cancelled", self->request_.url()));
  });
}

std::size_t DataTask::runningTaskCount() {
  std::lock_guard lock(registryMutex());
  return registry().size();
}

std::size_t DataTask::awaitedTaskCount() {
  std::lock_guard lock(registryMutex());
  std::size_t count = 0;
  for (const auto& [identifier, task] : registry()) count += task->request_.waitsForEvents() ? 0 : 1;
  return count;
}

void DataTask::deliver(std::uint64_t identifier, TransferOutcome outcome) {
  // The task stays running (and cancellable) until its completion runs.
  auto task = findRunning(identifier);
  if (!task) return;  // cancelled meanwhile
  task->countOfBytesReceived_ = outcome.body.size();
  auto delivery = std::make_shared<Delivery>();
  delivery->identifier = identifier;
  deliveries().push_back(delivery);
  if (outcome.curlCode != CURLE_OK || outcome.statusCode == 0) {
    if (outcome.curlCode == CURLE_OK) outcome.curlCode = CURLE_GOT_NOTHING;
    delivery->error = transportError(outcome);
    delivery->ready = true;
    completeReadyDeliveries();
    return;
  }
  delivery->response = std::make_shared<const Response>(outcome.url, outcome.statusCode, std::move(outcome.headers));
  if (task->request_.readsAsData()) {
    // Handed over as it came, in its place in line: nothing to read.
    if (JSONResponseSerializer::isAcceptableStatus(delivery->response->statusCode())) {
      task->data_ = std::move(outcome.body);
    } else {
      delivery->error = makeStatusError(*delivery->response, outcome.body);
    }
    delivery->ready = true;
    completeReadyDeliveries();
    return;
  }
  auto reader = task->reader_ ? task->reader_ : std::make_shared<const JSONResponseSerializer>();
  if (outcome.body.size() <= kReadOffMainBytes) {
    auto decoded = reader->decode(*delivery->response, outcome.body);
    delivery->object = std::move(decoded.object);
    delivery->error = std::move(decoded.error);
    delivery->ready = true;
    completeReadyDeliveries();
    return;
  }
  // Read on the answers' queue; the result goes back to the main loop, to the same place in line.
  ++answersReadOffMain;
  readingQueue().async([delivery, dropped = delivery->dropped, reader = std::move(reader), response = delivery->response,
                        body = std::move(outcome.body)] {
    if (dropped->load()) {  // cancelled before its turn came
      ++answersUnread;
      return;
    }
    auto decoded = std::make_shared<JSONResponseSerializer::Decoded>(reader->decode(*response, body));
    ++answersReadOffMainDone;
    foundation::RunLoop::main().post([delivery, decoded] {
      if (delivery->dropped->load()) return;  // out of the line already
      delivery->object = std::move(decoded->object);
      delivery->error = std::move(decoded->error);
      delivery->ready = true;
      completeReadyDeliveries();
    });
  });
}

void DataTask::complete(std::shared_ptr<const Response> response, std::optional<foundation::Json> object,
                        std::optional<DomainError> error) {
  response_ = response;
  error_ = error;
  state_ = State::Completed;
  // Released after the call, so that whatever it captured (often this task) goes with it.
  DataTaskCompletion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(shared_from_this(), std::move(response), std::move(object), std::move(error));
}

}  // namespace net
