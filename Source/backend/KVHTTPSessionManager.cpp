/*
 * Keeps a session's OAuth token and mirrors it into the default headers of the request serializer,
 * so each setOAuthToken call rewrites or clears "Authorization".
 */
#include "Source/backend/KVHTTPSessionManager.h"

KVHTTPSessionManager::KVHTTPSessionManager(std::optional<foundation::Url> baseURL)
    : KVHTTPSessionManager(std::move(baseURL), net::SessionConfiguration::defaultConfiguration()) {}

KVHTTPSessionManager::KVHTTPSessionManager(std::optional<foundation::Url> baseURL, net::SessionConfiguration)
    : net::Session(std::move(baseURL), net::SessionConfiguration::defaultConfiguration()) {}

void KVHTTPSessionManager::setOAuthToken(std::optional<foundation::Secret> token) {
  oAuthToken_ = std::move(token);
  kv_updateSessionManagerOAuth();
}

// Has to follow every change of oAuthToken_: the header text is built here, not per request.
void KVHTTPSessionManager::kv_updateSessionManagerOAuth() {
  if (oAuthToken_) {
    requestSerializer()->setDefaultHeader("Authorization", "OAuth " + oAuthToken_->reveal());
  } else {
    requestSerializer()->clearDefaultHeader("Authorization");
  }
}
