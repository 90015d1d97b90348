#include "Source/backend/KVVoucherAPIClient.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVEMEAVoucherAPIClient.h"
#include "Source/backend/KVUSVoucherAPIClient.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"

std::shared_ptr<KVVoucherAPIClient> KVAPI::voucherClient() { return clientForClass<KVVoucherAPIClient>(); }

std::shared_ptr<KVVoucherAPIClient> KVVoucherAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSVoucherAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAVoucherAPIClient>();
  return nullptr;
}

std::string KVVoucherAPIClient::deviceLocation() const {
  if (auto stored = KVBasicStore::stringForKey(kRedemptionLocation)) return *stored;
  return "merchant-ios-" + deviceId().value_or("");
}

bool KVVoucherAPIClient::kv_hasAmounts(const KVVoucher& voucher) {
  return voucher.amountSpentValue() > 0 || voucher.tipAmountValue() > 0;
}
