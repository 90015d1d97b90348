/*
 * Walks from the current configuration to its user and that user's merchant; a null at one step
 * carries through to the end, so a partly loaded login answers false.
 */
#include "Source/notifications/KVPushPresentationHelper.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"

bool KVPushPresentationHelper::userSeemsValid() {
  const auto configuration = KVConfigurationManager::sharedMananger().configuration();
  const auto user = configuration ? configuration->appUser() : nullptr;
  const auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant && merchant->dashboardInfo() != nullptr;
}
