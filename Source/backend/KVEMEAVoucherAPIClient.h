#pragma once

#include "Source/backend/KVVoucherAPIClient.h"

// The voucher operations of the EMEA back end, which verifies and redeems lists of codes
// ("verifications_multi", "redemptions_multi"); this client posts one code at a time and reads
// the first entry of the answer's list. The prefix look-up, the filtered page, the name search and
// the edit are not offered there: they complete at once with KVError::kNotOfferedOnThisBackEnd.
class KVEMEAVoucherAPIClient : public KVVoucherAPIClient {
 public:
  KVEMEAVoucherAPIClient() = default;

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

  // [{"securityCode", "customerCode", "dealId"}], missing values left out.
  static Json verificationBody(const std::string& code, const std::optional<std::string>& secondaryCode,
                               const std::optional<std::string>& dealId);
  // [{"securityCode", "customerCode", "dealId" (the deal its verification named), "location",
  // "notes", and "totalBill" and "tip" when the voucher has a bill or a tip above 0}], missing and
  // empty values left out.
  Json redemptionBody(const KVVoucher& voucher) const;

 protected:
  static Json kv_getFirstValidation(const Json& response);
  static Json kv_getFirstRedemption(const Json& response);

 private:
  std::shared_ptr<KVPathMaker> listPath(const std::string& last) const;
};
