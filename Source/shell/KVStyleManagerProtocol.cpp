/*
 * Holds the application's style manager, starting with the shared KVStyleManager; setShared()
 * swaps it, and a null puts that same shared object back rather than a new one.
 */
#include "Source/shell/KVStyleManagerProtocol.h"

#include "Source/uikit/KVStyleManager.h"

namespace {

std::shared_ptr<KVStyleManagerProtocol>& installedStyleManager() {
  static std::shared_ptr<KVStyleManagerProtocol> manager = KVStyleManager::sharedManager();
  return manager;
}

}  // namespace

KVStyleManagerProtocol& KVStyleManagerProtocol::shared() { return *installedStyleManager(); }

void KVStyleManagerProtocol::setShared(std::shared_ptr<KVStyleManagerProtocol> manager) {
  installedStyleManager() = manager ? std::move(manager) : KVStyleManager::sharedManager();
}
