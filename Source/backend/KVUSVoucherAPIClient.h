#pragma once

#include "Source/backend/KVOutcomeCheck.h"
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
  // An edit whose outcome is not known: the totals sent, those the voucher held before, and the
  // answer that could not tell.
  struct UnsettledEdit {
    Totals sent;
    Totals held;
    std::optional<foundation::DomainError> answer;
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
  // Sends the totals; an answer that cannot tell is settled by the voucher's record against the
  // totals sent and those it held before (`held`).
  void kv_sendEdit(const std::shared_ptr<KVVoucher>& voucher, const Totals& sent, const Totals& held,
                   VoucherCompletion completion);
  // The record holds the totals sent: done; those held before: not done; others: otherwise.
  KVOutcomeCheck::StateCheck kv_editCheck(const std::shared_ptr<KVVoucher>& voucher, const Totals& sent,
                                          const Totals& held);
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
