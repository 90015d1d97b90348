#include "Source/backend/model/KVMerchant.h"

#include "Source/backend/model/KVDashboardInfo.h"

std::shared_ptr<KVMerchant> KVMerchant::persistManagedObjectWithDictionary(
    const store::Value& dictionary, bool save, int policy) {
  auto merchant = _KVMerchant::persistManagedObjectWithDictionary(dictionary, save, policy);
  if (!merchant) return nullptr;
  // Every persist starts the dashboard figures afresh; the old ones stay without a merchant.
  auto dashboardInfo = KVDashboardInfo::persistManagedObjectWithDictionary(store::Value(), true);
  merchant->setDashboardInfo(dashboardInfo);
  return merchant;
}
