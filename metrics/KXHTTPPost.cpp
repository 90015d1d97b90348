#include "metrics/KXHTTPPost.h"

#include "platform/net/CurlEngine.h"
#include "platform/net/Request.h"
#include "platform/net/TrustPolicy.h"

namespace {

net::Request uploadRequest(const std::string& url, std::string body, const std::string& uploadID) {
  net::Request request(url, "POST");
  request.setBody(std::move(body));
  // The idle timeout never ends an answer that trickles in; this does, and the file stays for the
  // next upload (its identifier makes a repeat harmless).
  request.setDeadlineInterval(KXHTTPPost::kUploadDeadline);
  if (!uploadID.empty()) request.setHeader("Idempotency-Key", uploadID);
  return request;
}

KXHTTPPostResult resultOf(const net::TransferOutcome& outcome) {
  KXHTTPPostResult result;
  result.statusCode = outcome.curlCode == 0 ? outcome.statusCode : 0;
  result.errorText = outcome.curlMessage;
  return result;
}

}  // namespace

// On the calling (background) thread with a handle of its own: the upload never waits for the
// main run loop, which may itself be waiting for the upload at quit.
KXHTTPPostResult KXHTTPPost::post(const std::string& url, std::string body, const std::string& uploadID) {
  return resultOf(net::CurlEngine::perform(uploadRequest(url, std::move(body), uploadID), net::TrustPolicy::currentStore()));
}

KXHTTPPostResult KXHTTPPost::post(net::CurlEngine::KeptConnection& connection, const std::string& url,
                                  std::string body, const std::string& uploadID) {
  return resultOf(connection.perform(uploadRequest(url, std::move(body), uploadID), net::TrustPolicy::currentStore()));
}
