/*
 * Holds the one shared deep-link manager in a function-local static, created on first use.
 */
#include "Source/shell/DeeplinkManagerProtocol.h"

#include "Source/shell/router/DeeplinkManager.h"

namespace {

std::shared_ptr<DeeplinkManagerProtocol>& installed() {
  static std::shared_ptr<DeeplinkManagerProtocol> manager = DeeplinkManager::create();
  return manager;
}

}  // namespace

std::shared_ptr<DeeplinkManagerProtocol> DeeplinkManagerProtocol::sharedInstance() { return installed(); }

void DeeplinkManagerProtocol::setShared(std::shared_ptr<DeeplinkManagerProtocol> manager) {
  // Whoever already took a pointer from sharedInstance() keeps the former manager.
  installed() = manager ? std::move(manager) : DeeplinkManager::create();
}
