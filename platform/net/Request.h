#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HeaderFields.h"

namespace net {

// An HTTP request: method, absolute URL, header fields, an optional body, a timeout and an
// optional deadline.
class Request {
 public:
  // Seconds without progress after which a request fails, as the platform's default.
  static constexpr double kDefaultTimeoutInterval = 60.0;
  // The most an answer's body may hold unless the request says otherwise (JSON answers); larger
  // answers fail while they arrive.
  static constexpr std::size_t kDefaultMaximumAnswerBytes = 8u << 20;

  Request() = default;
  explicit Request(std::string url, std::string method = "GET")
      : url_(std::move(url)), method_(std::move(method)) {}

  const std::string& url() const { return url_; }
  void setURL(std::string url) { url_ = std::move(url); }
  const std::string& method() const { return method_; }
  void setMethod(std::string method) { method_ = std::move(method); }

  const HeaderFields& headers() const { return headers_; }
  std::optional<std::string> headerValue(std::string_view name) const { return headers_.value(name); }
  // Nothing removes the field.
  void setHeader(std::string_view name, std::optional<std::string> value);
  // Appends with "," when the field exists ("<id1>,<id2>").
  void addHeaderValue(std::string_view name, std::string_view value) { headers_.add(name, value); }

  // Nothing: no body at all.
  const std::optional<std::string>& body() const { return body_; }
  void setBody(std::optional<std::string> body) { body_ = std::move(body); }

  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

  // Seconds the whole exchange may take, however its bytes move (0: no such bound), on the run
  // loop's clock. The timeout above never runs out for a server that sends a byte now and then;
  // this does, and fails the request as timed out.
  double deadlineInterval() const { return deadlineInterval_; }
  void setDeadlineInterval(double seconds) { deadlineInterval_ = seconds; }

  std::size_t maximumAnswerBytes() const { return maximumAnswerBytes_; }
  void setMaximumAnswerBytes(std::size_t bytes) { maximumAnswerBytes_ = bytes; }

  // A long poll: the server holds it open until it has something to tell, so being in flight
  // says nothing about work under way.
  bool waitsForEvents() const { return waitsForEvents_; }
  void setWaitsForEvents(bool waits) { waitsForEvents_ = waits; }

  // The answer's body is wanted as it came (a picture's bytes), not read as JSON: it is handed
  // over whole, without a copy, by the task (DataTask::takeData).
  bool readsAsData() const { return readsAsData_; }
  void setReadsAsData(bool asData) { readsAsData_ = asData; }

  bool operator==(const Request&) const = default;

 private:
  std::string url_;
  std::string method_ = "GET";
  HeaderFields headers_;
  std::optional<std::string> body_;
  double timeoutInterval_ = kDefaultTimeoutInterval;
  double deadlineInterval_ = 0;
  std::size_t maximumAnswerBytes_ = kDefaultMaximumAnswerBytes;
  bool waitsForEvents_ = false;
  bool readsAsData_ = false;
};

}  // namespace net
