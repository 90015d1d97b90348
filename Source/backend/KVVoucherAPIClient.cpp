/*
 * Picks the voucher client for a platform number and keeps two tables for the running process,
 * both keyed by the voucher's identifier: the deal a verification named, and the time of the
 * latest answer that read the voucher. The kv_ setters write the tables and the public static
 * getters read them. Each table registers a callback with MTMerchantData that empties it, because
 * its entries belong to one merchant.
 */
#include "Source/backend/KVVoucherAPIClient.h"

#include <map>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVEMEAVoucherAPIClient.h"
#include "Source/backend/KVUSVoucherAPIClient.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTMerchantData.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Response.h"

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

bool KVVoucherAPIClient::deviceLocationNamesDevice() const {
  // An empty stored text still counts as stored, in step with deviceLocation(), which would return
  // it. Without a device identifier the text ends at its prefix and names no device.
  return !KVBasicStore::stringForKey(kRedemptionLocation) && deviceId() && !deviceId()->empty();
}

bool KVVoucherAPIClient::kv_hasAmounts(const KVVoucher& voucher) {
  return voucher.amountSpentValue() > 0 || voucher.tipAmountValue() > 0;
}

namespace {

// The table and its registration are made once, on the first call. The callback needs no capture
// because the table is static; declared first, it is also destroyed after the registration.
std::map<std::string, std::string>& verifiedDeals() {
  static std::map<std::string, std::string> deals;
  // What a verification named belongs to the merchant in use.
  static const MTMerchantData::Registration forget =
      MTMerchantData::shared().add("deals named by verifications", [] { deals.clear(); });
  return deals;
}

std::map<std::string, std::optional<KVVoucherAPIClient::AnswerTime>>& answerTimes() {
  static std::map<std::string, std::optional<KVVoucherAPIClient::AnswerTime>> times;
  static const MTMerchantData::Registration forget =
      MTMerchantData::shared().add("times of the answers that read vouchers", [] { times.clear(); });
  return times;
}

}  // namespace

std::optional<std::string> KVVoucherAPIClient::verifiedDealId(const KVVoucher& voucher) {
  const auto identifier = voucher.identifier();
  if (!identifier) return std::nullopt;
  const auto found = verifiedDeals().find(*identifier);
  if (found == verifiedDeals().end()) return std::nullopt;
  return found->second;
}

void KVVoucherAPIClient::kv_setVerifiedDealId(const std::string& identifier, const std::optional<std::string>& dealId) {
  // A later verification that names no deal removes the earlier one, so a stale deal is not named
  // again.
  if (dealId && !dealId->empty()) {
    verifiedDeals()[identifier] = *dealId;
  } else {
    verifiedDeals().erase(identifier);
  }
}

std::optional<KVVoucherAPIClient::AnswerTime> KVVoucherAPIClient::answerTime(const KVVoucher& voucher) {
  const auto identifier = voucher.identifier();
  if (!identifier) return std::nullopt;
  const auto found = answerTimes().find(*identifier);
  return found == answerTimes().end() ? std::nullopt : found->second;
}

void KVVoucherAPIClient::kv_noteAnswerTime(const KVVoucher& voucher, const Task& task) {
  const auto identifier = voucher.identifier();
  if (!identifier) return;
  // A null task or one without a response is treated like an answer without a date: it overwrites
  // the earlier time with nothing.
  const auto response = task ? task->response() : nullptr;
  const auto backEnd = response ? response->date() : std::nullopt;
  // An answer without a readable Date leaves the voucher's latest read without a time: an older
  // answer's would not be the latest read's.
  answerTimes()[*identifier] =
      backEnd ? std::optional<AnswerTime>(AnswerTime{*backEnd, foundation::RunLoop::main().uptimeCountingSleep()}) : std::nullopt;
}
