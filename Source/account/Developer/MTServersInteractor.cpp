/*
 * Turns KVServer models into display objects, and a chosen display object back into a model before
 * it becomes the override. Listing drops entries without an identifier or an https URL and sorts
 * the rest. Choosing compares identifiers with the current override to decide between clearing and
 * setting. The data manager must be set first; without it the list is empty and choices are
 * refused.
 */
#include "Source/account/Developer/MTServersInteractor.h"

#include <algorithm>

#include "Source/backend/model/KVServer.h"
#include "platform/foundation/Log.h"

namespace {

std::string lowered(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::shared_ptr<MTServerDO> displayObject(const std::shared_ptr<KVServer>& server) {
  if (!server || !server->identifier()) return nullptr;
  return MTServerDO::initServerWithIdentifier(*server->identifier(), server->url().value_or(""));
}

}  // namespace

bool MTServersInteractor::isHttpsURL(const std::string& url) {
  const std::string prefix = "https://";
  return url.size() > prefix.size() && lowered(url.substr(0, prefix.size())) == prefix;
}

std::vector<std::shared_ptr<MTServerDO>> MTServersInteractor::servers() {
  std::vector<std::shared_ptr<MTServerDO>> out;
  if (!dataManager_) return out;
  for (const auto& server : dataManager_->servers()) {
    auto item = displayObject(server);
    if (item && isHttpsURL(item->url())) out.push_back(item);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const auto la = lowered(a->url());
    const auto lb = lowered(b->url());
    // URLs that differ only in case count as equal here, and the identifier then settles the
    // order.
    return la != lb ? la < lb : a->identifier() < b->identifier();
  });
  return out;
}

std::shared_ptr<MTServerDO> MTServersInteractor::serverOverridden() {
  return dataManager_ ? displayObject(dataManager_->serverOverridden()) : nullptr;
}

bool MTServersInteractor::overrideWithServer(const std::shared_ptr<MTServerDO>& server) {
  if (!dataManager_ || !server) return false;
  auto current = serverOverridden();
  if (current && current->identifier() == server->identifier()) {
    dataManager_->overrideWithServer(nullptr);
    foundation::Log::info("Server override cleared");
    return true;
  }
  // The model is fetched again by identifier, so the URL checked and applied is the
  // configuration's, not the display object's copy.
  auto chosen = dataManager_->serverWithIdentifier(server->identifier());
  if (!chosen || !isHttpsURL(chosen->url().value_or(""))) {
    foundation::Log::warning("Server override refused: not a configured https server");
    return false;
  }
  dataManager_->overrideWithServer(chosen);
  foundation::Log::info("Server override set to ", server->identifier());
  return true;
}
