#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/DomainError.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Url.h"
#include "platform/net/Session.h"

// The one HTTP session of the REST clients: a fixed base URL, the OAuth token that becomes the
// "Authorization" header ("OAuth <token>") of every request its writer builds, and the strict
// certificate policy of the HTTP layer (peer and host name always verified). The factory makes
// one per base URL.
class KVHTTPSessionManager : public net::Session {
 public:
  explicit KVHTTPSessionManager(std::optional<foundation::Url> baseURL);
  // The configuration is ignored: every session uses the default one.
  KVHTTPSessionManager(std::optional<foundation::Url> baseURL, net::SessionConfiguration configuration);

  const std::optional<foundation::Secret>& oAuthToken() const { return oAuthToken_; }
  // Nothing removes the "Authorization" header.
  void setOAuthToken(std::optional<foundation::Secret> token);

 private:
  void kv_updateSessionManagerOAuth();
  std::optional<foundation::Secret> oAuthToken_;
};
