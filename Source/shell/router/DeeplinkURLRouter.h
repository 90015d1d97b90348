#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The route table of links: path patterns ("/merchant/center/deals/:dealId") matched against a
// link's path (the host is not a path component), each with a handler that receives the named
// components and the query items and answers whether it took the link. Matching is exact on
// the components (letter case kept, a trailing "/" ignored, components percent-decoded).
class DeeplinkURLRouter {
 public:
  using Parameters = std::map<std::string, std::string>;
  using Handler = std::function<bool(const Parameters&)>;

  void addRoute(const std::string& pattern, Handler handler);
  void removeAllRoutes() { routes_.clear(); }
  bool canRouteURL(const std::string& url) const;
  // Runs the first matching route's handler and answers its answer (no when nothing matches).
  bool routeURL(const std::string& url) const;
  // The query items of a link (decoded); a key without a value is absent.
  static Parameters queryParameters(const std::string& url);

 private:
  struct Route {
    std::vector<std::string> components;
    Handler handler;
  };
  const Route* match(const std::string& url, Parameters& parameters) const;
  std::vector<Route> routes_;
};
