#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace services {

// One analytics hit: a screen view ("appview") or an event with category, action, optional label
// and optional value. The tracker's fields (the screen name) are added when it is sent.
struct AnalyticsHit {
  enum class Type { AppView, Event };

  Type type = Type::AppView;
  std::map<std::string, std::string> fields;
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<long long> value;
  double timestamp = 0;  // seconds since 1970, set when sent

  static AnalyticsHit appView();
  static AnalyticsHit event(std::string category, std::string action, std::optional<std::string> label,
                            std::optional<long long> value);

  // {"t": "appview"|"event", "cd": screen name, "ec", "ea", "el", "ev", "ts"}; absent values are
  // left out.
  foundation::Json json() const;
  bool operator==(const AnalyticsHit&) const = default;
};

}  // namespace services
