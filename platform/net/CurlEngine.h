#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HeaderFields.h"
#include "platform/net/Request.h"

namespace net {

class TrustStore;

// What the network thread learnt about one transfer.
struct TransferOutcome {
  int curlCode = 0;        // CURLcode; 0 when the exchange completed
  std::string curlMessage; // libcurl's text for a failure
  long statusCode = 0;     // 0 without an HTTP response
  HeaderFields headers;
  std::string body;
  std::string url;         // the effective URL
};

// The one network thread: it drives libcurl's multi interface, so every transfer of the process
// shares its connection cache (keep-alive reuse per host). Peer and host verification are always
// on and only https is spoken. Completions are called on the network thread; callers post them
// to the main queue.
class CurlEngine {
 public:
  using Done = std::function<void(TransferOutcome)>;

  static CurlEngine& shared();

  void start(std::uint64_t id, const Request& request, std::shared_ptr<const TrustStore> trust, Done done);
  // The transfer ends without calling its completion.
  void cancel(std::uint64_t id);

  ~CurlEngine();
  CurlEngine(const CurlEngine&) = delete;
  CurlEngine& operator=(const CurlEngine&) = delete;

 private:
  struct Transfer;
  CurlEngine();
  void run();
  void addTransfer(const std::shared_ptr<Transfer>& transfer);
  void finishTransfer(void* easy, int code);
  // Takes the transfer's handle back for a later transfer.
  void recycle(Transfer& transfer);

  void* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<std::shared_ptr<Transfer>> toStart_;
  std::vector<std::uint64_t> toCancel_;
  // Network thread only.
  std::map<void*, std::shared_ptr<Transfer>> running_;
  std::vector<void*> idleHandles_;
};

}  // namespace net
