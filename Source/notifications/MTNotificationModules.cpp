/*
 * Registers the push-channel manager as a factory, so none is built until that is called, while
 * the registration manager is built here and the messages manager fetched.
 */
#include "Source/notifications/MTNotificationModules.h"

#include <memory>

#include "Source/notifications/KVMessagesManager.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/notifications/NotivoManager.h"

void MTNotificationModules::registerModules() {
  NotivoManagerProtocol::setFactory([] { return std::make_shared<NotivoManager>(); });
  KVPushRegistrationManagerProtocol::setShared(std::make_shared<KVPushRegistrationManager>());
  KVMessagesManagerProtocol::setShared(KVMessagesManager::sharedPointer());
}
