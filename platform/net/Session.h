#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Url.h"
#include "platform/net/DataTask.h"
#include "platform/net/JSONResponseSerializer.h"
#include "platform/net/Request.h"
#include "platform/net/RequestSerializer.h"

namespace net {

// What a session is made with. Sessions of this platform use the default configuration.
struct SessionConfiguration {
  double timeoutIntervalForRequest = Request::kDefaultTimeoutInterval;
  static SessionConfiguration defaultConfiguration() { return {}; }
};

// An HTTP session: a base URL, a request writer with the default header fields, the JSON
// response reader, and data tasks whose completions come on the main queue. Every session of
// the process shares the engine on the main run loop and its kept-alive connections. Used on the
// main thread.
class Session {
 public:
  explicit Session(std::optional<foundation::Url> baseURL,
                   SessionConfiguration configuration = SessionConfiguration::defaultConfiguration());
  virtual ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::optional<foundation::Url>& baseURL() const { return baseURL_; }
  const SessionConfiguration& configuration() const { return configuration_; }

  // The session's writer (plain, form-encoding by default) holding the default header fields.
  const std::shared_ptr<RequestSerializer>& requestSerializer() const { return requestSerializer_; }
  void setRequestSerializer(std::shared_ptr<RequestSerializer> serializer);
  const std::shared_ptr<const JSONResponseSerializer>& responseSerializer() const { return responseSerializer_; }

  // `urlString` resolved against the base URL (an absolute URL stands by itself); nothing when
  // the result is not a valid URL.
  std::optional<foundation::Url> resolve(const std::string& urlString) const;

  // A suspended task for the request; resume() starts it.
  std::shared_ptr<DataTask> dataTask(Request request, DataTaskCompletion completion) const;

 private:
  std::optional<foundation::Url> baseURL_;
  SessionConfiguration configuration_;
  std::shared_ptr<RequestSerializer> requestSerializer_;
  std::shared_ptr<const JSONResponseSerializer> responseSerializer_;
};

}  // namespace net
