#include "metrics/KXHTTPPost.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/net/CurlEngine.h"
#include "platform/net/Request.h"
#include "platform/net/TrustPolicy.h"

namespace {
// Transfer numbers of their own, far above those of the data tasks.
std::atomic<std::uint64_t> gNextTransfer{(std::uint64_t{1} << 62) + 1};
}  // namespace

KXHTTPPostResult KXHTTPPost::post(const std::string& url, const std::string& body, const std::string& uploadID) {
  net::Request request(url, "POST");
  request.setBody(body);
  if (!uploadID.empty()) request.setHeader("Idempotency-Key", uploadID);
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  KXHTTPPostResult result;
  net::CurlEngine::shared().start(gNextTransfer++, request, net::TrustPolicy::currentStore(),
                                  [&](net::TransferOutcome outcome) {
                                    std::lock_guard lock(mutex);
                                    result.statusCode = outcome.curlCode == 0 ? outcome.statusCode : 0;
                                    result.errorText = outcome.curlMessage;
                                    finished = true;
                                    done.notify_all();
                                  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
  return result;
}
