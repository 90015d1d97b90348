/*
 * Holds the one process-wide KVAPI, built on first use, and passes session refreshes to its
 * factory.
 */
#include "Source/backend/KVAPI.h"

#include "Source/backend/KVAuthAPIClient.h"

KVAPI& KVAPI::sharedInstance() {
  static KVAPI api;
  return api;
}

std::shared_ptr<KVAuthAPIClient> KVAPI::authClient() { return clientForClass<KVAuthAPIClient>(); }

void KVAPI::refreshConfiguration() { sharedInstance().factory().refreshSession(); }
