#include "Source/backend/KVConfigurationManager.h"

KVConfigurationManager& KVConfigurationManager::sharedMananger() {
  static KVConfigurationManager manager;
  return manager;
}

std::shared_ptr<KVConfiguration> KVConfigurationManager::configuration() const {
  if (!KVManagedObject::currentContext()) return nullptr;
  if (configurationID_) {
    if (auto chosen = KVConfiguration::managedObject(*configurationID_)) return chosen;
  }
  auto all = KVConfiguration::findAll();
  return all.empty() ? nullptr : all.front();
}

void KVConfigurationManager::setConfiguration(const std::shared_ptr<KVConfiguration>& configuration) {
  if (configuration) {
    configurationID_ = configuration->objectID();
  } else {
    configurationID_.reset();
  }
}
