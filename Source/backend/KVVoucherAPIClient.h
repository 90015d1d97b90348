#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DomainError.h"

class KVVoucher;
class KVVoucherSearch;

// The voucher family: finding vouchers (by redemption code, by code prefix, by page of the
// merchant's voucher list under a filter, by customer name), redeeming one and changing the bill
// and tip of a redeemed one. The US back end offers all six operations; the EMEA back end only
// the look-up by code and the redemption, and its client completes the other four at once with
// KVError::kNotOfferedOnThisBackEnd without sending anything.
//
// Every operation completes exactly once when a completion is given: refusals (9000 for a code
// without readable text) and demo codes synchronously inside the call, answers of the back end
// later on the main queue. Codes and names are handed to the path maker raw; nothing here writes
// them to a log line.
class KVVoucherAPIClient : public KVAPIClient {
 public:
  // A bill and tip whose answer could not tell, and which the back end's record shows not stored.
  static constexpr long kBillNotSavedErrorCode = 10200;
  // A bill and tip whose answer could not tell, and whose record holds totals that are neither the
  // ones sent nor the ones from before: another device changed them meanwhile (its message says
  // what the record holds).
  static constexpr long kBillChangedMeanwhileErrorCode = 10201;

  using Vouchers = std::vector<std::shared_ptr<KVVoucher>>;
  // (the voucher or null, error)
  using VoucherCompletion =
      std::function<void(const std::shared_ptr<KVVoucher>& voucher, const std::optional<foundation::DomainError>& error)>;
  // (the vouchers or nothing, error)
  using VouchersCompletion =
      std::function<void(const std::optional<Vouchers>& vouchers, const std::optional<foundation::DomainError>& error)>;
  // (the vouchers or nothing, the total count or nothing, error)
  using VoucherPageCompletion =
      std::function<void(const std::optional<Vouchers>& vouchers, const std::optional<std::int64_t>& total,
                         const std::optional<foundation::DomainError>& error)>;
  // (all stored search hits or nothing, error)
  using VoucherSearchCompletion =
      std::function<void(const std::optional<std::vector<std::shared_ptr<KVVoucherSearch>>>& results,
                         const std::optional<foundation::DomainError>& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVVoucherAPIClient> APIClientForPlatform(int platform);

  // The location text that redemptions carry: the stored "kRedemptionLocation" when there is one
  // (also the empty text), else "merchant-ios-" and the device identifier.
  std::string deviceLocation() const;
  // Whether that text names this device alone (no text stored, and a device identifier): a
  // stored text is shared by every device that stores it.
  bool deviceLocationNamesDevice() const;

  // The deal that the last verification of a voucher named (EMEA; by the voucher's local
  // identifier, for this run only), nothing when it named none: the redemption, and any look-up
  // of the voucher, name it too, so that a code and customer code shared by vouchers of several
  // deals reach the one the merchant verified. Main thread only.
  static std::optional<std::string> verifiedDealId(const KVVoucher& voucher);

  // When the latest answer that read a voucher was made, by the back end's own clock (the
  // answer's Date), and when it came, on this machine's clock that counts a sleep
  // (RunLoop::uptimeCountingSleep): a record's time is read against the first, never against this
  // machine's wall clock, which may differ from the back end's by minutes and may step; the second
  // only measures intervals on this machine (a press to that answer), through a sleep too.
  struct AnswerTime {
    foundation::Date backEnd;
    double received = 0;
  };
  // Of the latest answer that read the voucher (by its identifier, for this run); nothing when
  // that answer carried no readable Date, or no answer read it. Main thread only.
  static std::optional<AnswerTime> answerTime(const KVVoucher& voucher);

  // One voucher by its redemption code. US: the secondary code and the deal are not used; no
  // voucher gives 8000 wrapping code 1. EMEA: verifies the code (with the customer code and deal
  // where given).
  virtual void getVoucherWithCode(const std::optional<std::string>& code, const std::optional<std::string>& secondaryCode,
                                  const std::optional<std::string>& dealId, VoucherCompletion completion) = 0;
  // The vouchers whose redemption code matches, one page (US only).
  virtual void getVouchersWithCodePrefix(const std::optional<std::string>& code, std::int32_t page,
                                         std::int32_t pageSize, VouchersCompletion completion) = 0;
  // One page of the merchant's vouchers under the voucher list's filter mask, with the total
  // count (US only). `dealId` is the campaign's UUID or empty; the prefix nothing for no search.
  virtual void getVouchersPage(std::int32_t page, std::int32_t pageSize, const std::optional<std::string>& dealId,
                               std::int32_t filterMasks, const std::optional<std::string>& filterByVoucherCodePrefix,
                               VoucherPageCompletion completion) = 0;
  // Vouchers by one word of the customer's name (US only); replaces the stored search hits.
  // Returns the request's task so that the caller can keep or cancel it; null when nothing was sent.
  virtual Task getVouchersWithQuery(const std::string& query, VoucherSearchCompletion completion) = 0;
  // Redeems the voucher with its bill and tip. US: on success, and on 409 (redeemed before, with
  // the server's time and source), the voucher's status becomes "redeemed"; every failure hands
  // the voucher and the error to the completion. EMEA: the status is what the back end reports.
  virtual void redeemVoucher(const std::shared_ptr<KVVoucher>& voucher, VoucherCompletion completion) = 0;
  // New bill and tip (minor units; nothing leaves one as it is) of a redeemed voucher (US only).
  // US: when the answer leaves the outcome unknown, the voucher is looked up: the new totals on
  // it are the update made; the totals it held before are kBillNotSavedErrorCode (the same words
  // on every screen; the merchant may send again); any others are kBillChangedMeanwhileErrorCode;
  // no voucher at all is KVError::kOutcomeUnknown around the cause, and the next edit of the
  // voucher looks it up again before it sends (others' totals found then are told, not sent
  // over). The stored voucher holds the record's totals, never ones that were not saved. Never a
  // refusal.
  virtual void editRedeemedVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                   const std::optional<std::int64_t>& amountSpent,
                                   const std::optional<std::int64_t>& tipAmount, VoucherCompletion completion) = 0;

 protected:
  KVVoucherAPIClient() = default;

  // Whether a redemption carries bill and tip: either is above 0.
  static bool kv_hasAmounts(const KVVoucher& voucher);
  // Records (or forgets, with no deal) the deal a verification of the voucher named.
  static void kv_setVerifiedDealId(const std::string& identifier, const std::optional<std::string>& dealId);
  // Records the time of the answer of `task` as the voucher's latest read (see answerTime).
  static void kv_noteAnswerTime(const KVVoucher& voucher, const Task& task);
};
