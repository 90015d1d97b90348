#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sandbox {

// One request as the sandbox received it, kept for tests to assert what the client sent.
struct RecordedRequest {
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  std::string method;
  std::string target;  // as sent: path and query, still encoded
  std::string path;    // decoded components joined by "/", without the leading "/"
  std::vector<std::string> components;  // decoded
  std::string rawQuery;                 // still encoded, without "?"
  Pairs query;                          // decoded, in the order sent
  Pairs headers;
  std::string body;
  int remotePort = 0;  // the client's side of the connection: equal ports, one kept-alive connection

  // Header names compare without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  std::optional<std::string> queryValue(std::string_view key) const;
  std::vector<std::string> queryValues(std::string_view key) const;
  std::vector<std::string> queryKeys() const;
};

}  // namespace sandbox
