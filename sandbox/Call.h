#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"
#include "sandbox/Grant.h"
#include "sandbox/RecordedRequest.h"

namespace sandbox {

class DemoData;
class Server;

// One request as a route handler sees it: the recorded request, the values of the pattern's
// placeholders, the grant of its token (authorised routes) and the server's data.
class Call {
 public:
  Call(Server& server, const RecordedRequest& request, std::map<std::string, std::string> args,
       std::optional<Grant> grant);

  const RecordedRequest& request() const { return request_; }
  const std::string& method() const { return request_.method; }
  // The value of "{name}" in the route's pattern (decoded).
  const std::string& arg(const std::string& name) const;
  std::optional<std::string> header(std::string_view name) const { return request_.header(name); }
  std::optional<std::string> query(std::string_view key) const { return request_.queryValue(key); }
  std::vector<std::string> queryValues(std::string_view key) const { return request_.queryValues(key); }

  // The body as JSON when it was sent as "application/json" and parses; nothing otherwise.
  std::optional<foundation::Json> jsonBody() const;
  // The body as form fields when it was sent as "application/x-www-form-urlencoded".
  std::optional<std::map<std::string, std::string>> formBody() const;

  // Authorised routes only: who the token belongs to.
  const Grant& grant() const { return *grant_; }
  bool hasGrant() const { return grant_.has_value(); }

  Server& server() { return server_; }
  DemoData& data();

 private:
  Server& server_;
  const RecordedRequest& request_;
  std::map<std::string, std::string> args_;
  std::optional<Grant> grant_;
};

}  // namespace sandbox
