#include "platform/net/CurlEngine.h"

#include <algorithm>
#include <cstring>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "platform/foundation/RunLoop.h"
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

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }
};

namespace {

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* outcome = static_cast<TransferOutcome*>(user);
  outcome->body.append(data, size * count);
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* outcome = static_cast<TransferOutcome*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or an interim answer): forget the earlier one's fields.
    outcome->headers = HeaderFields();
    outcome->body.clear();
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    outcome->headers.add(line.substr(0, colon), value);
  }
  return size * count;
}

// Puts the system's roots and the configured CA file's certificates in place of what libcurl
// loaded; verification itself stays as libcurl set it (peer and host name).
CURLcode onSslContext(CURL*, void* sslContext, void* user) {
  const auto* trust = static_cast<const TrustStore*>(user);
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), trust->store());
  return CURLE_OK;
}

bool methodHasBodySlot(const std::string& method) { return method != "GET" && method != "HEAD"; }

}  // namespace

CurlEngine& CurlEngine::shared() {
  static CurlEngine engine;
  return engine;
}

CurlEngine::CurlEngine() {
  // Made first, so that it outlives this engine whose thread posts to it.
  (void)foundation::RunLoop::main();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  thread_ = std::thread([this] { run(); });
}

CurlEngine::~CurlEngine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  if (thread_.joinable()) thread_.join();
  for (auto& [easy, transfer] : running_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
  running_.clear();
  for (void* easy : idleHandles_) curl_easy_cleanup(static_cast<CURL*>(easy));
  idleHandles_.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlEngine::start(std::uint64_t id, const Request& request, std::shared_ptr<const TrustStore> trust,
                       Done done) {
  auto transfer = std::make_shared<Transfer>();
  transfer->id = id;
  transfer->request = request;
  transfer->trust = std::move(trust);
  transfer->done = std::move(done);
  {
    std::lock_guard lock(mutex_);
    toStart_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlEngine::cancel(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    toCancel_.push_back(id);
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlEngine::recycle(Transfer& transfer) {
  if (!transfer.easy) return;
  // Kept handles spare an allocation per request; the connections live in the multi handle.
  constexpr std::size_t kKeptHandles = 8;
  if (idleHandles_.size() < kKeptHandles) {
    curl_easy_reset(transfer.easy);
    idleHandles_.push_back(transfer.easy);
    transfer.easy = nullptr;
  }
}

void CurlEngine::addTransfer(const std::shared_ptr<Transfer>& transfer) {
  CURL* easy = nullptr;
  if (!idleHandles_.empty()) {
    easy = static_cast<CURL*>(idleHandles_.back());
    idleHandles_.pop_back();
  } else {
    easy = curl_easy_init();
  }
  if (!easy) {
    transfer->outcome.curlCode = CURLE_FAILED_INIT;
    transfer->done(std::move(transfer->outcome));
    return;
  }
  transfer->easy = easy;
  const Request& request = transfer->request;
  TransferOutcome* outcome = &transfer->outcome;

  curl_easy_setopt(easy, CURLOPT_URL, request.url().c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  // Only https, also after a redirect; the peer's certificate and name are always checked.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (transfer->trust) {
    // The CA file also keys libcurl's connection reuse, so that a connection verified under
    // another trust setting is not taken for this one.
    curl_easy_setopt(easy, CURLOPT_CAINFO, transfer->trust->caFile().c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<TrustStore*>(transfer->trust.get()));
  }
  // The timeout is the time without progress, as the platform measures it.
  const long timeout = std::max(1L, static_cast<long>(request.timeoutInterval()));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);

  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, outcome);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, outcome);

  const std::string& method = request.method();
  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // Without a body this sends "Content-Length: 0".
    const std::string* body = request.body() ? &*request.body() : nullptr;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : "");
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
  transfer->headerList = list;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

  running_[easy] = transfer;
  curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
}

void CurlEngine::finishTransfer(void* easy, int code) {
  auto it = running_.find(easy);
  if (it == running_.end()) return;
  std::shared_ptr<Transfer> transfer = it->second;
  running_.erase(it);

  TransferOutcome& outcome = transfer->outcome;
  outcome.curlCode = code;
  if (code != CURLE_OK) {
    outcome.curlMessage = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(static_cast<CURLcode>(code));
  }
  long status = 0;
  curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_RESPONSE_CODE, &status);
  outcome.statusCode = status;
  char* effective = nullptr;
  curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_EFFECTIVE_URL, &effective);
  outcome.url = effective ? effective : transfer->request.url();
  // The completion goes out first: taking the handle out and resetting it is off the caller's path.
  Done done = std::move(transfer->done);
  done(std::move(outcome));
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
  recycle(*transfer);
}

void CurlEngine::run() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  while (true) {
    std::vector<std::shared_ptr<Transfer>> starting;
    std::vector<std::uint64_t> cancelling;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      starting.swap(toStart_);
      cancelling.swap(toCancel_);
    }
    for (const auto& transfer : starting) addTransfer(transfer);
    for (const auto id : cancelling) {
      auto it = std::find_if(running_.begin(), running_.end(),
                             [id](const auto& entry) { return entry.second->id == id; });
      if (it == running_.end()) continue;
      curl_multi_remove_handle(multi, it->first);
      recycle(*it->second);
      running_.erase(it);
    }

    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) finishTransfer(message->easy_handle, message->data.result);
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
}

}  // namespace net
