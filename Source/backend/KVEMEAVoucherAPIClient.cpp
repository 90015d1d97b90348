/*
 * Verifies a voucher code and redeems the resulting voucher, using requests that carry a list with
 * one entry and reading the first entry of the answer. Verification stores the voucher, links it
 * to its option and remembers the deal identifier it was asked with; redemption reads that back
 * through verifiedDealId, so it belongs after verification. Demo codes and demo vouchers can be
 * completed locally. The listing, search and edit operations complete at once with the "not
 * offered" error.
 */
#include "Source/backend/KVEMEAVoucherAPIClient.h"

#include <algorithm>
#include <utility>

#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/NSStringAddon.h"

using foundation::Json;

namespace {

// A missing list, an empty one or a first entry that is no object all give an empty object, so
// callers can look up keys without checking the shape first. Entries after the first are ignored.
Json firstOf(const Json& response, const char* list) {
  const Json& entries = KVJSON::arrayOrEmptyForKey(response, list);
  if (entries.empty() || !entries.front().is_object()) return Json::object();
  return entries.front();
}

// Empty text counts as missing and leads to the fallback key. The fallback value is returned as it
// is and may itself be empty or absent, so a caller that needs real text has to test the result.
std::optional<std::string> firstText(const Json& object, const char* key, const char* fallbackKey) {
  auto text = KVJSON::stringForKey(object, key);
  if (!text || text->empty()) text = KVJSON::stringForKey(object, fallbackKey);
  return text;
}

}  // namespace

Json KVEMEAVoucherAPIClient::kv_getFirstValidation(const Json& response) {
  return firstOf(response, "verificationStatusList");
}

Json KVEMEAVoucherAPIClient::kv_getFirstRedemption(const Json& response) {
  return firstOf(response, "redemptionStatusList");
}

// The last component selects the operation: "verifications_multi" gives
// v2/<cc>/merchants/<id>/verifications_multi.
std::shared_ptr<KVPathMaker> KVEMEAVoucherAPIClient::listPath(const std::string& last) const {
  auto maker = createKVAPIPath()("v2");
  maker->appendRequiredPathComponent(countryCode(), "country code")
      .appendPathComponent("merchants")
      .appendRequiredPathComponent(merchantId(), "merchant identifier")
      .appendPathComponent(last);
  return maker;
}

// Absent values enter as null and are then removed. Code "A1" without a customer code but with
// deal "7" becomes [{"securityCode":"A1","dealId":"7"}].
Json KVEMEAVoucherAPIClient::verificationBody(const std::string& code, const std::optional<std::string>& secondaryCode,
                                              const std::optional<std::string>& dealId) {
  Json entry = {{"securityCode", code},
                {"customerCode", secondaryCode ? Json(*secondaryCode) : Json()},
                {"dealId", dealId ? Json(*dealId) : Json()}};
  return Json::array({KVJSON::dictionaryRemovingEmptyEntries(entry)});
}

// The deal identifier is the one noted at verification, not one read from the voucher's option.
Json KVEMEAVoucherAPIClient::redemptionBody(const KVVoucher& voucher) const {
  Json entry = {{"securityCode", voucher.mainCode() ? Json(*voucher.mainCode()) : Json()},
                {"customerCode", voucher.secondaryCode() ? Json(*voucher.secondaryCode()) : Json()},
                {"dealId", verifiedDealId(voucher) ? Json(*verifiedDealId(voucher)) : Json()},
                {"location", deviceLocation()},
                {"notes", autoUser() ? Json(*autoUser()) : Json()}};
  // The amounts join the entry before the clean-up below, so one that is not set is dropped like
  // the other missing values.
  if (kv_hasAmounts(voucher)) {
    entry["totalBill"] = voucher.amountSpent() ? Json(*voucher.amountSpent()) : Json();
    entry["tip"] = voucher.tipAmount() ? Json(*voucher.tipAmount()) : Json();
  }
  return Json::array({KVJSON::dictionaryRemovingEmptyEntries(entry)});
}

// MARK: Verification

void KVEMEAVoucherAPIClient::getVoucherWithCode(const std::optional<std::string>& code,
                                                const std::optional<std::string>& secondaryCode,
                                                const std::optional<std::string>& dealId, VoucherCompletion completion) {
  // The null test has to come first because the text test dereferences the code. A code without
  // readable text ends with KVError 9000 and no request.
  if (!code || !NSStringAddon::containsRedableText(*code)) {
    if (completion) completion(nullptr, KVError::errorWithCode(9000));
    return;
  }
  // A demo code is answered here and never sent.
  const auto& demo = KVVoucher::demoCodes();
  if (std::find(demo.begin(), demo.end(), *code) != demo.end()) {
    if (!completion) return;
    auto voucher = KVVoucher::voucherWithDemoCode(code, 1);
    if (voucher) {
      completion(voucher, std::nullopt);
    } else {
      completion(nullptr, KVClientSupport::emptyAnswerError());
    }
    return;
  }

  auto self = std::static_pointer_cast<KVEMEAVoucherAPIClient>(shared_from_this());
  // The handlers run after this call may have returned, so they work on copies of the code, the
  // customer code and the deal identifier.
  const std::string typed = *code;
  POST(
      listPath("verifications_multi"), JSONparameters{verificationBody(typed, secondaryCode, dealId)},
      [typed, secondaryCode, dealId, completion](const Task& task, const std::optional<Json>& response) {
        // Without a completion the answer is dropped before anything is stored.
        if (!completion) return;
        if (!response) {
          completion(nullptr, KVClientSupport::emptyAnswerError());
          return;
        }
        const Json first = kv_getFirstValidation(*response);
        auto mainCode = KVJSON::stringForKey(first, "securityCode");
        // The answer may leave out the codes; what was typed then stands in, so the voucher keeps
        // a main code.
        if (!mainCode || mainCode->empty()) mainCode = typed;
        auto customerCode = KVJSON::stringForKey(first, "customerCode");
        if (!customerCode || customerCode->empty()) customerCode = secondaryCode;
        // Known locally by code and customer code.
        const std::string identifier = typed + "_" + secondaryCode.value_or("(null)");
        store::Dictionary values{
            {KVVoucherAttributes::voucherType(), store::Value(1)},
            {KVVoucherAttributes::identifier(), store::Value(identifier)},
            {KVVoucherAttributes::mainCode(), NullIfNil(mainCode)},
            {KVVoucherAttributes::secondaryCode(), NullIfNil(customerCode)},
            {KVVoucherAttributes::usageDate(), NullIfNil(KVJSON::utcDateForKey(first, "usageDate", KVJSON::kDateFormatZ))},
            {KVVoucherAttributes::expirationDate(),
             NullIfNil(KVJSON::utcDateForKey(first, "expiresAt", KVJSON::kDateFormatZ))},
            {KVVoucherAttributes::status(), NullIfNil(KVJSON::stringForKey(first, "merchantVoucherStatus"))},
        };
        // Fields the answer did not carry are removed first, so they are not passed to the store
        // as null.
        auto voucher = KVVoucher::persistManagedObjectWithDictionary(
            store::Value(KVJSON::dictionaryRemovingEmptyEntries(values)), false, 0);
        if (!voucher) {
          completion(nullptr, KVClientSupport::emptyAnswerError());
          return;
        }
        std::shared_ptr<KVOption> option;
        // An option already stored under this identifier is reused, and a new one is created
        // otherwise. With an empty "dealOptionUuid" and "dealId" "7", the option is known as "7".
        // If neither key has text, the option stays null and the voucher is set to have none.
        if (const auto optionId = firstText(first, "dealOptionUuid", "dealId"); optionId && !optionId->empty()) {
          option = KVOption::fetchWithIdentifier(optionId);
          if (!option) option = KVOption::createEntity();
          if (option) {
            option->setIdentifier(optionId);
            option->setApiDealId(firstText(first, "dealUuid", "dealId"));
            option->setDivisionId(KVJSON::stringForKey(first, "divisionId"));
          }
        }
        voucher->setOption(option);
        // The requested deal identifier is noted, not the answered one, under the same identifier
        // the voucher is stored with.
        kv_setVerifiedDealId(identifier, dealId);
        kv_noteAnswerTime(*voucher, task);
        // The save follows the last change, so voucher and option are stored together before the
        // caller is told.
        KVManagedObject::persistContext();
        completion(voucher, std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}

// MARK: Redemption

void KVEMEAVoucherAPIClient::redeemVoucher(const std::shared_ptr<KVVoucher>& voucher, VoucherCompletion completion) {
  // A demo voucher is marked as redeemed in place and returned without a request or a save here.
  if (completion && voucher && voucher->demoVoucherValue()) {
    voucher->setStatus("redeemed");
    completion(voucher, std::nullopt);
    return;
  }
  const std::optional<Json> body = voucher ? std::optional<Json>(redemptionBody(*voucher)) : std::nullopt;
  auto self = std::static_pointer_cast<KVEMEAVoucherAPIClient>(shared_from_this());
  POST(
      listPath("redemptions_multi"), JSONparameters{body},
      [voucher, completion](const Task&, const std::optional<Json>& response) {
        if (!completion) return;
        // From here on the voucher is known to exist and can be dereferenced; a null voucher ends
        // in the same error as a missing answer.
        if (!response || !voucher) {
          completion(nullptr, KVClientSupport::emptyAnswerError());
          return;
        }
        const Json first = kv_getFirstRedemption(*response);
        // The identifier comes from the local voucher, so the answer is stored under the record
        // that was redeemed even if the returned codes differ from it. Unlike verification, codes
        // missing from the answer are not filled in from the request.
        store::Dictionary values{
            {KVVoucherAttributes::identifier(), NullIfNil(voucher->identifier())},
            {KVVoucherAttributes::mainCode(), NullIfNil(KVJSON::stringForKey(first, "securityCode"))},
            {KVVoucherAttributes::secondaryCode(), NullIfNil(KVJSON::stringForKey(first, "customerCode"))},
            {KVVoucherAttributes::status(), NullIfNil(KVJSON::stringForKey(first, "merchantVoucherStatus"))},
            {KVVoucherAttributes::usageDate(), NullIfNil(KVJSON::utcDateForKey(first, "usageDate", KVJSON::kDateFormatZ))},
        };
        const store::Dictionary cleaned = KVJSON::dictionaryRemovingEmptyEntries(values);
        std::shared_ptr<KVVoucher> stored;
        if (voucher->identifier()) {
          stored = KVVoucher::persistManagedObjectWithDictionary(store::Value(cleaned), true, 1);
        } else {
          // Without an identifier a persist would make another voucher: the answer goes into this one.
          voucher->setValuesForAttributeWithDictionary(cleaned, 1);
          KVManagedObject::persistContext();
          stored = voucher;
        }
        // If the store returns nothing, the caller's own voucher is passed on, so a successful
        // completion still carries a voucher.
        completion(stored ? stored : voucher, std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}

// MARK: Not offered on this back end

void KVEMEAVoucherAPIClient::getVouchersWithCodePrefix(const std::optional<std::string>&, std::int32_t, std::int32_t,
                                                       VouchersCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
}

void KVEMEAVoucherAPIClient::getVouchersPage(std::int32_t, std::int32_t, const std::optional<std::string>&, std::int32_t,
                                             const std::optional<std::string>&, VoucherPageCompletion completion) {
  if (completion) completion(std::nullopt, std::nullopt, KVClientSupport::notOfferedError());
}

// No request exists to be tracked or cancelled, so the returned task is null and callers must
// check it before use.
KVAPIClient::Task KVEMEAVoucherAPIClient::getVouchersWithQuery(const std::string&, VoucherSearchCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
  return nullptr;
}

void KVEMEAVoucherAPIClient::editRedeemedVoucher(const std::shared_ptr<KVVoucher>&, const std::optional<std::int64_t>&,
                                                 const std::optional<std::int64_t>&, VoucherCompletion completion) {
  if (completion) completion(nullptr, KVClientSupport::notOfferedError());
}
