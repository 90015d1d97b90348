#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Source/backend/NLPathero.h"
#include "platform/foundation/Json.h"

// Builds a relative URL string from a base path, path components and query parameters, in one
// deterministic form: base path, "/" and the components joined by "/", then "?" and one entry
// per key in ascending byte order of the keys, joined by "&" (an array repeats its key).
//
// The base path is the client's own constant and is printed as it is. Every component, key and
// value is percent-encoded (only the RFC 3986 unreserved characters stay), so that a value
// from outside (a typed code, a name, an identifier from a link) cannot change what a request
// does; callers hand raw values, never pre-encoded ones.
//
// A nil component, key or value is skipped. A component that a request needs
// (appendRequiredPathComponent) and that is missing or empty, and any empty component, makes the
// maker refuse: isRefused() holds and the pipeline fails the request instead of sending a
// shorter path that would name another resource.
class NLPathMaker : public NLPathero {
 public:
  explicit NLPathMaker(const std::string& basePath);
  static std::shared_ptr<NLPathMaker> pathMakerWithBasePath(const std::string& basePath);

  const std::string& basePath() const { return basePath_; }
  // Trims spaces and tabs at both ends, then drops one trailing "/".
  void setBasePath(const std::string& basePath);
  const std::vector<std::string>& pathComponents() const { return pathComponents_; }
  const std::map<std::string, foundation::Json>& queryParams() const { return queryParams_; }

  // Nil is skipped; the empty text refuses.
  NLPathMaker& appendPathComponent(const std::optional<std::string>& component) override;
  // Nil or empty refuses; `name` says which part was missing ("merchant UUID").
  NLPathMaker& appendRequiredPathComponent(const std::optional<std::string>& component,
                                           const std::string& name);
  // A constant of the client with "/" between segments ("oauth/access_token"): one component
  // per segment.
  NLPathMaker& appendPathSegments(std::string_view segments);

  // Sets the value of the key (replacing an earlier one) when both are given; JSON null counts as
  // no value. A value is a text, a number (booleans print "1"/"0") or an array of those.
  NLPathMaker& addQueryParam(const std::optional<std::string>& key, const foundation::Json& value) override;
  NLPathMaker& addQueryParam(const std::optional<std::string>& key, const std::optional<std::string>& value);
  template <std::size_t N>
  NLPathMaker& addQueryParam(const std::optional<std::string>& key, const char (&value)[N]) {
    return addQueryParam(key, foundation::Json(value));
  }
  NLPathMaker& addQueryParamConditional(const std::optional<std::string>& key, const foundation::Json& value,
                                        bool condition) override;

  // The text of a scalar value; nothing for other kinds.
  static std::optional<std::string> paramStringValue(const foundation::Json& value);
  // "key=value" (encoded), an array's entries joined by "&", nothing for other kinds.
  static std::optional<std::string> stringParamForKey(const std::string& key, const foundation::Json& value);

  std::string path() const override;

  bool isRefused() const { return refusal_.has_value(); }
  // Which needed part was missing.
  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  void refuse(const std::string& why);

  std::string basePath_;
  std::vector<std::string> pathComponents_;
  std::map<std::string, foundation::Json> queryParams_;
  std::optional<std::string> refusal_;
};
