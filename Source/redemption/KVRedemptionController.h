#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/redemption/KVRedemptionControllerDelegate.h"
#include "Source/shell/KVError.h"

class KVDealAPIClient;
class KVVoucher;
class KVVoucherAPIClient;

// The one place where a voucher is validated against the back end and where one is redeemed,
// for the redemption modules and the older redemption screens alike. The voucher client's
// answers become the delegate's four callbacks, and a voucher's status becomes the application's
// error codes: 8000 validation error (around the voucher's own error code and message), 8100
// duplicated code, 8200 duplicated customer code, 10000 invalid status after redemption.
//
// Codes with control characters are refused at once as invalid codes (9000), without a request.
// A code, customer code or deal identifier longer than kMaxCodeLength characters is refused at
// once too, with the back end's own answer for a code that does not exist (8000 around 1).
// Requests are independent and may overlap; each answer goes to the delegate set when it
// arrives (none: it is dropped). Every request is answered exactly once: an answer with neither
// a voucher nor an error fails the validation with 1000. Demo vouchers are answered locally
// 1.0 s later on the main run loop, without any request. Main thread only.
//
// A redemption is sent once per call and its answer settled by KVOutcomeCheck. When the answer
// leaves its outcome unknown (no answer, the connection dropped or timed out after it left, a
// gateway's 502/503/504), the back end is asked for the voucher's state. Redeemed counts as the
// redemption made only when the record shows it is this press's: US, through the merchant app,
// at the location text the press sent, which names this device (no location text stored), and
// dated not before the press (within kClockTolerance). A record's time is never read against this
// device's wall clock: the press is placed on the back end's clock from the read before it that
// found the voucher not redeemed and from the look-up's answer (each answer's Date, and the
// interval to the press on this machine's clock that counts a sleep); while the two agree within
// kBackEndClockDisagreement the earlier one counts, and further apart one Date is wrong, so the
// record must be from the press on by both; with neither, the record cannot tell. Any other
// redemption is kRedeemedElsewhereErrorCode, told as a voucher redeemed before (the voucher
// carries the record's time and source): another channel, another device's location text, or a
// record dated before the press by both placements by more than kBackEndClockDisagreement (and
// not just before the read that found the voucher not redeemed). One the record cannot tell from
// this press's is kRedemptionUnclearErrorCode, with what the record holds: any other record that
// names no device (a location text other devices store too, or EMEA, whose record holds a date
// alone), since times alone cannot tell it from another counter's; this device's dated a little
// before the press, or placed from the press on by one placement and not by the other; and any
// record dated a little before the read that found the voucher not redeemed, which shows the
// back end's clocks disagreeing, never a redemption made before. Not redeemed is
// kNotRedeemedErrorCode, the same words on every screen; no state at all is
// KVError::kOutcomeUnknown around the cause, never a failure. Both leave the press open in
// KVUnsettledActions, whatever screen made it: the next press of the voucher looks the record up
// before anything is sent again, and a refusal of it is checked against the earliest open press
// before it is told.
class KVRedemptionController {
 public:
  static constexpr long kValidationErrorCode = 8000;
  static constexpr long kDuplicatedCodeErrorCode = 8100;
  static constexpr long kDuplicatedCustomerCodeErrorCode = 8200;
  static constexpr long kInvalidStatusAfterRedemptionErrorCode = 10000;
  // A code, customer code or deal identifier with control characters, refused before any request.
  static constexpr long kInvalidCodeErrorCode = 9000;
  // A redemption whose answer could not tell, and which the back end's record says was not made:
  // the merchant may press again.
  static constexpr long kNotRedeemedErrorCode = 10100;
  // The record holds a redemption that is not this press's (another counter's, an earlier one).
  static constexpr long kRedeemedElsewhereErrorCode = 10110;
  // The record holds a redemption that may be this press's or another device's.
  static constexpr long kRedemptionUnclearErrorCode = 10120;
  // Seconds a record of this press's redemption may seem dated before a back-end time it is read
  // against: the whole seconds of the record and of an answer's Date, and a front end whose clock
  // is not quite the records' own.
  static constexpr double kClockTolerance = 2.0;
  // Seconds the back end's own clocks (the node that answers a read, the one that stamps the
  // record) may plausibly disagree by: a record dated before the press by no more than this, or
  // dated before a read that found the voucher not redeemed by no more, may be this press's and
  // is never told as a redemption made before it; two placements of the press further apart than
  // this mean one answer's Date is wrong.
  static constexpr double kBackEndClockDisagreement = 600.0;
  static constexpr double kDemoAnswerDelay = 1.0;
  // The longest codes issued are 36 characters (identifiers); room beyond that, no further.
  static constexpr std::size_t kMaxCodeLength = 64;

  KVRedemptionController();

  std::weak_ptr<KVRedemptionControllerDelegate> delegate() const;
  void setDelegate(std::weak_ptr<KVRedemptionControllerDelegate> delegate);

  // The secondary code (the customer code printed on the voucher) and the deal identifier may be
  // absent; all three reach the voucher client unchanged.
  void validateVoucherWithMainCode(const std::string& mainCode, const std::optional<std::string>& secondaryCode,
                                   const std::optional<std::string>& dealId);
  void validateVoucherWithMainCode(const std::string& mainCode);
  // The bill and tip travel on the voucher (set them on it first).
  void redeemVoucher(const std::shared_ptr<KVVoucher>& voucher);

  // The error that a voucher's status gives after validation: 8200 / 8100 for a duplicate (with
  // or without customer code), else 8000 around the voucher's error code and message.
  static KVError validationErrorForVoucher(const KVVoucher& voucher);
  // A refused redemption of a voucher the back end holds as redeemed before: a voucher (not a
  // flash deal) marked redeemed, and an outcome that is known (one not known may be this very
  // redemption's).
  static bool wasRedeemedBefore(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error);
  // A redemption the record holds without telling whether it is this press's: told with what the
  // record holds, and then as redeemed.
  static bool isUnclearRedemption(const foundation::DomainError& error);
  // The reason a merchant reads for a validation error (8000) whose voucher state carries no
  // text of its own (refunded, cancelled): the invalid-voucher sentence, in place of the generic
  // text that names a domain and a code. Nothing for any other error.
  static std::optional<std::string> readableReasonForError(const foundation::DomainError& error);

  // Where the clients come from: a new client of the current platform from KVAPI unless
  // replaced (tests answer from stand-ins).
  using VoucherClientProvider = std::function<std::shared_ptr<KVVoucherAPIClient>()>;
  using DealClientProvider = std::function<std::shared_ptr<KVDealAPIClient>()>;
  void setClientProviders(VoucherClientProvider voucherClients, DealClientProvider dealClients);

 private:
  VoucherClientProvider voucherClients_;
  DealClientProvider dealClients_;
  // Shared with the answers in flight, so that they reach the delegate set at that moment even
  // when the controller is gone.
  std::shared_ptr<std::weak_ptr<KVRedemptionControllerDelegate>> delegate_;
};
