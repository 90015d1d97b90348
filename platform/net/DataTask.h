#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"
#include "platform/net/JSONResponseSerializer.h"
#include "platform/net/Request.h"
#include "platform/net/Response.h"

namespace net {

class DataTask;
struct TransferOutcome;

// (task, response or null, decoded JSON or nothing, error or nothing), always on the main queue.
using DataTaskCompletion =
    std::function<void(const std::shared_ptr<DataTask>& task, std::shared_ptr<const Response> response,
                       std::optional<foundation::Json> object, std::optional<foundation::DomainError> error)>;

// One request of a session. It runs once resumed and completes exactly once, on the main queue;
// cancelling completes it with the cancelled error (code -999). A large answer is read off the
// main thread; completions still run in the order the answers came, but a cancelled task's
// answer holds back none behind it. A running task is kept alive
// until it completes, whether or not its creator keeps it.
class DataTask : public std::enable_shared_from_this<DataTask> {
 public:
  enum class State { Suspended, Running, Completed };

  DataTask(Request request, std::shared_ptr<const JSONResponseSerializer> reader, DataTaskCompletion completion);
  ~DataTask();
  DataTask(const DataTask&) = delete;
  DataTask& operator=(const DataTask&) = delete;

  std::uint64_t taskIdentifier() const { return identifier_; }
  const Request& originalRequest() const { return request_; }
  State state() const { return state_; }
  // After completion: the HTTP response, if one came.
  std::shared_ptr<const Response> response() const { return response_; }
  const std::optional<foundation::DomainError>& error() const { return error_; }
  // After completion: the bytes of the answer's body as they came (0 without an answer).
  std::size_t countOfBytesReceived() const { return countOfBytesReceived_; }
  // After a successful completion of a request that reads its answer as data: the body, moved
  // out (empty once taken).
  std::string takeData() { return std::move(data_); }

  void resume();
  void cancel();

  // Tasks resumed and not yet completed, in the whole process (tests wait for none in flight).
  static std::size_t runningTaskCount();
  // The same without long polls (requests that wait for events): the answers still to come.
  static std::size_t awaitedTaskCount();

  // How many answers were given to be read off the main thread in this process (tests); of
  // those, how many were read, and how many were left unread, their task cancelled before
  // their turn came.
  static std::uint64_t answersReadOffMainThread();
  static std::uint64_t answersReadOffMainThreadDone();
  static std::uint64_t answersLeftUnread();

 private:
  struct Delivery;
  static std::deque<std::shared_ptr<Delivery>>& deliveries();
  static void completeReadyDeliveries();
  static void deliver(std::uint64_t identifier, TransferOutcome outcome);
  void complete(std::shared_ptr<const Response> response, std::optional<foundation::Json> object,
                std::optional<foundation::DomainError> error);

  std::uint64_t identifier_;
  Request request_;
  std::shared_ptr<const JSONResponseSerializer> reader_;
  DataTaskCompletion completion_;
  State state_ = State::Suspended;
  std::shared_ptr<const Response> response_;
  std::optional<foundation::DomainError> error_;
  std::size_t countOfBytesReceived_ = 0;
  std::string data_;
};

}  // namespace net
