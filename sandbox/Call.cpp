/*
 * Gives a route handler one request together with its placeholder values and optional grant. The
 * request and server are held by reference, so both must outlive the call, while the arguments and
 * grant are owned. Both body readers check the content type before parsing and yield nothing on a
 * mismatch.
 */
#include "sandbox/Call.h"

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/Text.h"

namespace sandbox {

namespace {

bool hasContentType(const RecordedRequest& request, std::string_view type) {
  const auto value = request.header("Content-Type");
  if (!value) return false;
  const std::string_view text = *value;
  // Parameters are cut off first: "application/json; charset=utf-8" compares as
  // "application/json". Without a semicolon, find gives npos and substr keeps the whole text.
  const std::string_view mime = text.substr(0, text.find(';'));
  return equalsIgnoringCase(mime, type);
}

}  // namespace

Call::Call(Server& server, const RecordedRequest& request, std::map<std::string, std::string> args,
           std::optional<Grant> grant)
    : server_(server), request_(request), args_(std::move(args)), grant_(std::move(grant)) {}

const std::string& Call::arg(const std::string& name) const {
  // Static, so that the reference returned for an unknown name stays valid after the call.
  static const std::string empty;
  auto it = args_.find(name);
  return it == args_.end() ? empty : it->second;
}

std::optional<foundation::Json> Call::jsonBody() const {
  if (!hasContentType(request_, "application/json")) return std::nullopt;
  // With exceptions off, a malformed body comes back as a discarded value.
  foundation::Json value = foundation::Json::parse(request_.body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<std::map<std::string, std::string>> Call::formBody() const {
  if (!hasContentType(request_, "application/x-www-form-urlencoded")) return std::nullopt;
  std::map<std::string, std::string> fields;
  // A field sent twice keeps its last value.
  for (auto& [key, value] : parseFormText(request_.body)) fields[key] = value;
  return fields;
}

DemoData& Call::data() { return server_.data(); }

}  // namespace sandbox
