#include "Source/shell/KVStyleManagerProtocol.h"

#include "Source/uikit/KVStyleManager.h"

namespace {

std::shared_ptr<KVStyleManagerProtocol>& installed() {
  static std::shared_ptr<KVStyleManagerProtocol> manager = KVStyleManager::sharedManager();
  return manager;
}

}  // namespace

KVStyleManagerProtocol& KVStyleManagerProtocol::shared() { return *installed(); }

void KVStyleManagerProtocol::setShared(std::shared_ptr<KVStyleManagerProtocol> manager) {
  installed() = manager ? std::move(manager) : KVStyleManager::sharedManager();
}
