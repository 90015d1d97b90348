#pragma once

#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVManagedObject.h"
#include "platform/store/Value.h"

// The voucher operations of the US back end.
class KVUSVoucherAPIClient : public KVVoucherAPIClient {
 public:
  KVUSVoucherAPIClient() = default;

  void getVoucherWithCode(const std::optional<std::string>& code, const std::optional<std::string>& secondaryCode,
                          const std::optional<std::string>& dealId, VoucherCompletion completion) override;
  void getVouchersWithCodePrefix(const std::optional<std::string>& code, std::int32_t page, std::int32_t pageSize,
                                 VouchersCompletion completion) override;
  void getVouchersPage(std::int32_t page, std::int32_t pageSize, const std::optional<std::string>& dealId,
                       std::int32_t filterMasks, const std::optional<std::string>& filterByVoucherCodePrefix,
                       VoucherPageCompletion completion) override;
  Task getVouchersWithQuery(const std::string& query, VoucherSearchCompletion completion) override;
  void redeemVoucher(const std::shared_ptr<KVVoucher>& voucher, VoucherCompletion completion) override;
  void editRedeemedVoucher(const std::shared_ptr<KVVoucher>& voucher, const std::optional<std::int64_t>& amountSpent,
                           const std::optional<std::int64_t>& tipAmount, VoucherCompletion completion) override;

  // A bill and tip in minor units (nothing: left as it is).
  struct Totals {
    std::optional<std::int64_t> bill;
    std::optional<std::int64_t> tip;
  };
  // An edit as sent: the totals sent and those the voucher held before.
  struct SentEdit {
    Totals sent;
    Totals held;
  };

  // The body of a redemption: source, device and location, and bill, currency and tip when the
  // voucher has a bill or a tip above 0.
  Json redemptionBody(const KVVoucher& voucher) const;
  static Json editBody(const KVVoucher& voucher, const std::optional<std::int64_t>& amountSpent,
                       const std::optional<std::int64_t>& tipAmount);
  // Stores every element of the answer's "vouchers" with its option and deal, linked, and saves
  // the context once. The stored vouchers in the answer's order.
  static Vouchers storeVouchersWithOptionsAndDeals(const Json& response);

 protected:
  // Staging and test servers let the client act as the merchant.
  bool kv_shouldImpersonateMerchant() const { return deployment() == 1; }
  static bool kv_task_isCode(const Task& task, long code);
  // The body of a failed answer as JSON; nothing when there is none or it does not parse.
  static std::optional<Json> kv_JSONFromError(const foundation::DomainError& error);
  static bool kv_isVoucherMissingOptionIdsFromRedemptionListResponse(const Json& response);

  // One element of "vouchers" as the values of its voucher, option and deal, into a list cleared
  // first (its storage serves the next element).
  static void kv_voucherValuesFromRedemptionListResponse(const Json& element, KVAttributeValues& values);
  static void kv_optionValuesFromRedemptionListResponse(const Json& element, KVAttributeValues& values);
  static void kv_dealValuesFromRedemptionListResponse(const Json& element, KVAttributeValues& values);
  static store::Dictionary kv_voucherSearchDictFromVoucherSearchResponse(const Json& element);

 private:
  // Sends the totals once; completes with the answer's error (none: taken).
  void kv_sendEdit(const std::shared_ptr<KVVoucher>& voucher, const Totals& sent,
                   KVUnsettledActions::SendCompletion completion);
  // The record holds the totals sent: done; those held before (`held`), or what an earlier edit
  // still open sent or found: not done (`held` takes the record's); others: otherwise.
  KVOutcomeCheck::StateCheck kv_editCheck(const std::shared_ptr<KVVoucher>& voucher, const Totals& sent,
                                          const std::shared_ptr<Totals>& held, const std::optional<SentEdit>& earlier);
  // "v2/merchant_vouchers" with the merchant keys and the sections every voucher answer needs.
  std::shared_ptr<KVPathMaker> voucherListPath(std::int32_t page, std::int32_t pageSize) const;
  // ".../vouchers/<identifier>/redemption".
  std::shared_ptr<KVPathMaker> redemptionPath(const KVVoucher* voucher) const;
  // The value lists of an element's voucher, option and deal, kept from element to element.
  struct ElementValues {
    KVAttributeValues voucher;
    KVAttributeValues option;
    KVAttributeValues deal;
  };
  // Stores one element of "vouchers" with its option and deal, linked.
  static std::shared_ptr<KVVoucher> kv_storeVoucherWithOptionAndDeal(const Json& element, ElementValues& values);
};
