/*
 * Splits each pattern into path components, compares a link's components with them in the order
 * the routes were added, and gives the captured values and query items to the first fitting
 * route's handler.
 */
#include "Source/shell/router/DeeplinkURLRouter.h"

#include "platform/foundation/Url.h"

namespace {

// Empty parts are dropped: "/deals//:dealId/" gives "deals" and ":dealId", and "/" gives no parts.
std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

}  // namespace

void DeeplinkURLRouter::addRoute(const std::string& pattern, Handler handler) {
  routes_.push_back(Route{split(pattern), std::move(handler)});
}

// The result points into routes_, so adding or removing routes can invalidate it; parameters is
// written only on a match.
const DeeplinkURLRouter::Route* DeeplinkURLRouter::match(const std::string& url, Parameters& parameters) const {
  const auto parsed = foundation::Url::parse(url);
  if (!parsed || !parsed->isAbsolute()) return nullptr;
  const auto components = parsed->pathComponents();
  for (const auto& route : routes_) {
    if (route.components.size() != components.size()) continue;
    Parameters named;
    bool matches = true;
    for (std::size_t i = 0; i < components.size() && matches; ++i) {
      const auto& part = route.components[i];
      if (!part.empty() && part.front() == ':') {
        named[part.substr(1)] = components[i];
      } else {
        matches = part == components[i];
      }
    }
    if (!matches) continue;
    parameters = queryParameters(url);
    // Path values go in last and win: for "/deals/:dealId", a path and query of
    // "/deals/7?dealId=9" give dealId "7".
    for (auto& [key, value] : named) parameters[key] = value;
    return &route;
  }
  return nullptr;
}

bool DeeplinkURLRouter::canRouteURL(const std::string& url) const {
  Parameters ignored;
  return match(url, ignored) != nullptr;
}

bool DeeplinkURLRouter::routeURL(const std::string& url) const {
  Parameters parameters;
  const Route* route = match(url, parameters);
  // A handler that declines ends the search: later routes are not tried.
  return route && route->handler && route->handler(parameters);
}

DeeplinkURLRouter::Parameters DeeplinkURLRouter::queryParameters(const std::string& url) {
  Parameters parameters;
  const auto parsed = foundation::Url::parse(url);
  if (!parsed) return parameters;
  for (const auto& item : parsed->queryItems()) {
    // The first of repeated keys is kept: "a=1&a=2" gives "1".
    if (item.value && !parameters.count(item.name)) parameters[item.name] = *item.value;
  }
  return parameters;
}
