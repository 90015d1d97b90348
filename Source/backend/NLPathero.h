#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// What a path maker offers: components, query parameters and the printed path.
class NLPathero {
 public:
  virtual ~NLPathero() = default;
  virtual std::string path() const = 0;
  virtual NLPathero& appendPathComponent(const std::optional<std::string>& component) = 0;
  virtual NLPathero& addQueryParam(const std::optional<std::string>& key, const foundation::Json& value) = 0;
  virtual NLPathero& addQueryParamConditional(const std::optional<std::string>& key,
                                              const foundation::Json& value, bool condition) = 0;
};
