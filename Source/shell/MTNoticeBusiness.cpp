/*
 * Stamps a notice with the logged-in merchant and a process-wide stretch number, and later
 * compares both with their present values.
 */
#include "Source/shell/MTNoticeBusiness.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"

namespace {

std::uint64_t& stretchCount() {
  static std::uint64_t count = 0;
  return count;
}

std::optional<std::string> loggedInMerchant() {
  const auto configuration = KVConfigurationManager::sharedMananger().configuration();
  const auto user = configuration ? configuration->appUser() : nullptr;
  const auto merchant = user ? user->merchantLogin() : nullptr;
  // Without a merchant the stamp is empty, and it still counts as current while nobody is logged
  // in and the stretch lasts.
  if (!merchant) return std::nullopt;
  // The business changes in the configuration before its change is announced.
  if (auto uuid = merchant->uuid(); uuid && !uuid->empty()) return uuid;
  return merchant->identifier();
}

}  // namespace

MTNoticeBusiness MTNoticeBusiness::current() {
  MTNoticeBusiness business;
  business.merchant_ = loggedInMerchant();
  business.stretch_ = stretchCount();
  return business;
}

// Both halves are needed: the merchant differs as soon as the configuration changes, even before
// endStretch(), and the stretch differs when the same merchant has left and come back.
bool MTNoticeBusiness::isCurrent() const { return stretch_ == stretchCount() && merchant_ == loggedInMerchant(); }

bool MTNoticeBusiness::stretchGoesOn() const { return stretch_ == stretchCount(); }

void MTNoticeBusiness::endStretch() { ++stretchCount(); }
