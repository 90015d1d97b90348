/*
 * Forwards server lookups to the KVServer model, and reads and sets the override through the
 * shared configuration manager. It keeps no state of its own.
 */
#include "Source/account/Developer/MTServersDataManager.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVServer.h"
#include "Source/shell/KVConfigurationManager.h"

std::vector<std::shared_ptr<KVServer>> MTServersDataManager::servers() { return KVServer::findAll(); }

std::shared_ptr<KVServer> MTServersDataManager::serverOverridden() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  // A missing configuration and a configuration without an override both come back as null.
  return configuration ? configuration->overrideServer() : nullptr;
}

std::shared_ptr<KVServer> MTServersDataManager::serverWithIdentifier(const std::string& identifier) {
  return KVServer::fetchWithIdentifier(identifier);
}

void MTServersDataManager::overrideWithServer(const std::shared_ptr<KVServer>& server) {
  KVConfigurationManager::sharedMananger().overrideWithServer(server);
}
