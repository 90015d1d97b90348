/*
 * Makes the two kinds of hit and writes them as JSON with short keys. The tracker's fields go in
 * first and the event's own values after them, so category, action, label, value and timestamp win
 * over a field with the same key.
 */
#include "platform/services/AnalyticsHit.h"

namespace services {

// The member defaults already describe a screen view.
AnalyticsHit AnalyticsHit::appView() { return AnalyticsHit{}; }

AnalyticsHit AnalyticsHit::event(std::string category, std::string action, std::optional<std::string> label,
                                 std::optional<long long> value) {
  AnalyticsHit hit;
  hit.type = Type::Event;
  hit.category = std::move(category);
  hit.action = std::move(action);
  hit.label = std::move(label);
  hit.value = value;
  return hit;
}

foundation::Json AnalyticsHit::json() const {
  foundation::Json out = foundation::Json::object();
  out["t"] = type == Type::AppView ? "appview" : "event";
  for (const auto& [name, text] : fields) {
    // Field names are written without the leading "&" of the tracker's keys.
    out[name.rfind('&', 0) == 0 ? name.substr(1) : name] = text;
  }
  // Category and action are written even when empty; label and value appear only when set, so a
  // value of 0 is still sent.
  if (type == Type::Event) {
    out["ec"] = category;
    out["ea"] = action;
    if (label) out["el"] = *label;
    if (value) out["ev"] = *value;
  }
  out["ts"] = timestamp;
  return out;
}

}  // namespace services
