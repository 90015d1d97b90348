/*
 * Resolves URL strings against an optional base and wraps finished requests into data tasks that
 * share one response serializer. The two steps are separate: dataTask() consults neither the base
 * URL nor the request serializer.
 */
#include "platform/net/Session.h"

namespace net {

Session::Session(std::optional<foundation::Url> baseURL, SessionConfiguration configuration)
    : baseURL_(std::move(baseURL)),
      configuration_(configuration),
      requestSerializer_(std::make_shared<RequestSerializer>()),
      responseSerializer_(std::make_shared<JSONResponseSerializer>()) {}

Session::~Session() = default;

void Session::setRequestSerializer(std::shared_ptr<RequestSerializer> serializer) {
  // A null serializer is ignored, so requestSerializer() keeps pointing at a usable one.
  if (serializer) requestSerializer_ = std::move(serializer);
}

std::optional<foundation::Url> Session::resolve(const std::string& urlString) const {
  if (baseURL_) return foundation::Url::resolve(urlString, *baseURL_);
  auto url = foundation::Url::parse(urlString);
  // Without a base, a relative string such as "items/5" has nothing to complete it and is refused.
  if (!url || !url->isAbsolute()) return std::nullopt;
  return url;
}

std::shared_ptr<DataTask> Session::dataTask(Request request, DataTaskCompletion completion) const {
  // The default value doubles as "not set", so a request given that same number on purpose also
  // takes the session's timeout.
  if (request.timeoutInterval() == Request::kDefaultTimeoutInterval) {
    request.setTimeoutInterval(configuration_.timeoutIntervalForRequest);
  }
  return std::make_shared<DataTask>(std::move(request), responseSerializer_, std::move(completion));
}

}  // namespace net
