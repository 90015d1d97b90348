#pragma once

#include <optional>
#include <string>
#include <vector>

namespace foundation {

struct QueryItem {
  std::string name;
  std::optional<std::string> value;  // nothing for "?flag", "" for "?flag="
  bool operator==(const QueryItem&) const = default;
};

// An RFC 3986 URI reference. Components are kept as written (percent-encoded); queryItems()
// decodes names and values.
class Url {
 public:
  // Nothing for text that is not a URI reference (spaces, bad "%" escapes, bad port,
  // control characters).
  static std::optional<Url> parse(const std::string& text);
  // `reference` resolved against `base` by RFC 3986 section 5 (a base path without a trailing
  // "/" loses its last segment).
  static std::optional<Url> resolve(const std::string& reference, const Url& base);
  Url resolving(const Url& reference) const;

  // Scheme in lower case; empty for a relative reference.
  const std::string& scheme() const { return scheme_; }
  bool hasAuthority() const { return hasAuthority_; }
  const std::string& user() const { return user_; }
  // Host as written (brackets of an IPv6 literal included).
  const std::string& host() const { return host_; }
  // Only when written explicitly.
  std::optional<int> port() const { return port_; }
  const std::string& path() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  std::vector<QueryItem> queryItems() const;
  // The path split into decoded segments, without empty ones.
  std::vector<std::string> pathComponents() const;
  bool isAbsolute() const { return !scheme_.empty(); }

  std::string absoluteString() const;
  // The absolute string without "#fragment".
  std::string stringWithoutFragment() const;

  bool operator==(const Url&) const = default;

 private:
  std::string scheme_;
  bool hasAuthority_ = false;
  std::string user_;
  std::string host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace foundation
