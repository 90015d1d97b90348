/*
 * Both answers are looked up anew at each call, from the object store's stack and the shared
 * configuration; nothing is cached here.
 */
#include "Source/shell/module/MTAbstractDataManager.h"

#include "Source/shell/KVConfigurationManager.h"
#include "platform/store/Stack.h"

std::shared_ptr<store::Context> MTAbstractDataManager::contextForCurrentThread() const {
  return store::Stack::contextForCurrentThread();
}

bool MTAbstractDataManager::isUSAPI() const { return KVConfigurationManager::sharedMananger().isUSAPI(); }
