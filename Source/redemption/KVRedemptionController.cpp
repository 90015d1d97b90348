#include "Source/redemption/KVRedemptionController.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/NSStringKolvaneCode.h"
#include "Source/redemption/Validated/KVLiteralMapper.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

using DelegateSlot = std::shared_ptr<std::weak_ptr<KVRedemptionControllerDelegate>>;

std::shared_ptr<KVRedemptionControllerDelegate> current(const DelegateSlot& slot) { return slot->lock(); }

// What the back end answered when it answered nothing usable.
KVError emptyAnswerError() {
  return KVError::errorWithCode(1000, KVLocalizedString("general_error_general_error_response_error"));
}

// Characters of valid UTF-8 text.
std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool isAcceptable(const std::optional<std::string>& code) {
  return !code || NSStringKolvaneCode::isAcceptableCode(*code);
}

bool isWithinLength(const std::optional<std::string>& code) {
  return !code || characterCount(*code) <= KVRedemptionController::kMaxCodeLength;
}

void reportValidation(const DelegateSlot& slot, const std::shared_ptr<KVVoucher>& voucher) {
  auto delegate = current(slot);
  if (!delegate) return;
  if (voucher->isValidStatusAfterValidation()) {
    delegate->didValidateVoucher(voucher);
  } else {
    delegate->didFailValidateVoucher(voucher, KVRedemptionController::validationErrorForVoucher(*voucher));
  }
}

// The presses of a voucher whose outcome the back end's record has not settled yet: when the
// first was made (on this machine's clock that counts a sleep, as the back end's clock runs on
// through it), the read before it that found the voucher not redeemed (its Date by the back end's
// clock and when it came on that clock, when its answer said), and the location texts they sent, each with whether it names this device
// alone (the merchant may have changed the stored text between two presses).
struct OpenPress {
  double pressedAt = 0;
  std::optional<KVVoucherAPIClient::AnswerTime> notRedeemed;
  std::map<std::string, bool> notes;
};

// The record may hold any open press of the voucher: dated from the earliest (the back end's
// time before it bounds every later press too), at any location text they sent. The earliest
// press keeps its own read: a press and a read of two presses would measure nothing.
void mergeEarlier(OpenPress& press, const OpenPress& earlier) {
  if (earlier.pressedAt <= press.pressedAt) {
    press.pressedAt = earlier.pressedAt;
    press.notRedeemed = earlier.notRedeemed;
  }
  press.notes.insert(earlier.notes.begin(), earlier.notes.end());
}

std::string redemptionKey(const KVVoucher& voucher) {
  return voucher.identifier().value_or("") + "\n" + voucher.mainCode().value_or("");
}

// What the merchant reads when the back end's record says the redemption was not made (the
// answer could not tell): not redeemed, and they may press again. Not around the answer's error:
// a gateway's status inside would read as not known again.
KVError notRedeemedError() {
  return KVError(KVRedemptionController::kNotRedeemedErrorCode, KVLocalizedString("redemption_not_redeemed_title"),
                 KVLocalizedString("redemption_not_redeemed_message"));
}

std::string whenText(const std::optional<foundation::Date>& date) {
  return date ? NSDateAddon::localeDateTimeString(*date) : KVLocalizedString("redemption_record_time_unknown");
}

// A redemption in the record that is not this press's: told as a voucher redeemed before. A US
// voucher carries the record's time and source, and the screens tell it as they tell the back
// end's refusal of a used voucher, with this text alone as its title, as that refusal has.
KVError redeemedElsewhereError(const KVVoucher& found) {
  const std::string when = whenText(found.usageDate());
  if (found.voucherTypeValue() == 0) {
    return KVError(KVRedemptionController::kRedeemedElsewhereErrorCode,
                   KVLocalizedFormat("redemption_redeemed_elsewhere_message",
                                     {when, KVLocalizedString(KVLiteralMapper::sourceTypeForKey(found.sourceType()))}),
                   std::nullopt);
  }
  return KVError(KVRedemptionController::kRedeemedElsewhereErrorCode,
                 KVLocalizedString("redemption_redeemed_elsewhere_title"),
                 KVLocalizedFormat("redemption_redeemed_elsewhere_date_message", {when}));
}

// kUnplaced: this device's, but nothing placed the press on the back end's clock.
// kTimesDisagree: this device's, which the back end's answers place neither from the press on nor
// long before it (a little before, or the two placements disagree): this press's or the device's
// earlier one.
enum class Whose { kThisPress, kAnother, kCannotTell, kUnplaced, kTimesDisagree };

// A redemption in the record that may be this press's or another's: what the record holds.
KVError unclearRedemptionError(const KVVoucher& found, Whose whose) {
  const std::string when = whenText(found.usageDate());
  const std::string through = KVLocalizedString(KVLiteralMapper::sourceTypeForKey(found.sourceType()));
  const std::string where = found.redemptionLocation().value_or("");
  // A stored empty location text sends none: the record names no place to show.
  const std::string message =
      found.voucherTypeValue() != 0  ? KVLocalizedFormat("redemption_record_unclear_date_message", {when})
      : whose == Whose::kUnplaced    ? KVLocalizedFormat("redemption_record_unclear_time_message", {when, through})
      : whose == Whose::kTimesDisagree ? KVLocalizedFormat("redemption_record_unclear_times_message", {when, through})
      : where.empty()                ? KVLocalizedFormat("redemption_record_unclear_nowhere_message", {when, through})
                                     : KVLocalizedFormat("redemption_record_unclear_message", {when, through, where});
  return KVError(KVRedemptionController::kRedemptionUnclearErrorCode,
                 KVLocalizedString("redemption_record_unclear_title"), message);
}

// The press placed on the back end's clock, never from this machine's wall clock: from the read
// before it that found the voucher not redeemed (its Date and the interval on this machine's
// sleep-counting clock from its arrival to the press), and from the look-up's answer (its Date less
// the interval from the press to its arrival). A Date is made before its answer arrives, so each
// is a time the press came no earlier than. Each less kClockTolerance; none, one or both.
std::vector<double> pressPlacements(const OpenPress& press,
                                    const std::optional<KVVoucherAPIClient::AnswerTime>& lookUp) {
  std::vector<double> placed;
  const auto place = [&placed](double at) {
    placed.push_back(std::floor(at) - KVRedemptionController::kClockTolerance);
  };
  if (press.notRedeemed) {
    place(press.notRedeemed->backEnd.timeIntervalSince1970() + (press.pressedAt - press.notRedeemed->received));
  }
  if (lookUp) place(lookUp->backEnd.timeIntervalSince1970() - (lookUp->received - press.pressedAt));
  return placed;
}

// Whether a record's time shows the back end's clocks disagreeing rather than a redemption before
// the press: dated before the read that found the voucher not redeemed, by no more than those
// clocks may disagree. That read would have seen a redemption made before it.
bool datedBeforeTheNotRedeemedRead(double at, const OpenPress& press) {
  if (!press.notRedeemed) return false;
  const double read = press.notRedeemed->backEnd.timeIntervalSince1970();
  return at < read && at >= read - KVRedemptionController::kBackEndClockDisagreement;
}

// Whose redemption the record holds. Times decide only what they can. US: one through another
// channel, or at a location text no open press sent, is another's, whenever it is dated. Any
// other record is another's (or the device's earlier one) only when both placements of the press
// put it before the press by more than the back end's clocks may disagree, and it is not dated
// just before the read that found the voucher not redeemed (that shows disagreeing clocks). At a
// text that names this device alone, it is this press's when dated from the press on: by the
// earlier placement while the two agree within what those clocks may disagree by; by both when
// they are further apart, since then one Date is wrong and neither outweighs the other. A record
// that names no device (EMEA's date alone, a location text other devices store too) cannot be
// told from another counter's by times: otherwise nobody can tell.
Whose whoseRedemption(const KVVoucher& found, const OpenPress& press,
                      const std::optional<KVVoucherAPIClient::AnswerTime>& lookUp) {
  bool namesDevice = false;
  if (found.voucherTypeValue() == 0) {
    const auto sent = press.notes.find(found.redemptionLocation().value_or(""));
    if (found.sourceType() != std::optional<std::string>("merchant-mobile") || sent == press.notes.end()) {
      return Whose::kAnother;
    }
    namesDevice = sent->second;
  }
  const auto usage = found.usageDate();
  const auto placed = pressPlacements(press, lookUp);
  if (!usage || placed.empty()) return namesDevice ? Whose::kUnplaced : Whose::kCannotTell;
  const double at = usage->timeIntervalSince1970();
  const auto [earliest, latest] = std::minmax_element(placed.begin(), placed.end());
  const double allowance = KVRedemptionController::kBackEndClockDisagreement;
  const bool oneDateWrong = *latest - *earliest > allowance;
  if (at >= (oneDateWrong ? *latest : *earliest)) return namesDevice ? Whose::kThisPress : Whose::kCannotTell;
  const bool longBefore = placed.size() == 2 && at < *earliest - allowance && !datedBeforeTheNotRedeemedRead(at, press);
  if (longBefore) return Whose::kAnother;
  return namesDevice ? Whose::kTimesDisagree : Whose::kCannotTell;
}

// The look-up of a voucher's state: redeemed by this press is the redemption made; redeemed
// otherwise (another counter's, an earlier one, or one nobody can tell) is told as the record
// holds it; not redeemed, that it was not (`now` keeps the voucher the back end holds); no state
// at all, not known. The look-up maps into the stored voucher: the bill and tip the merchant
// typed stay on it until the back end has them.
KVOutcomeCheck::StateCheck redemptionCheck(const std::shared_ptr<KVVoucherAPIClient>& client,
                                           const std::shared_ptr<KVVoucher>& voucher,
                                           const std::shared_ptr<std::shared_ptr<KVVoucher>>& now,
                                           const OpenPress& press) {
  return [client, voucher, now, press](KVOutcomeCheck::StateCompletion done) {
    foundation::Log::warning("a redemption's outcome is not known from its answer; asking the back end for the voucher's state");
    auto option = voucher->option();
    // The codes of the verification that found the voucher name it alone.
    auto dealId = KVVoucherAPIClient::verifiedDealId(*voucher);
    if (!dealId && option) dealId = option->apiDealId();
    const auto keptBill = voucher->amountSpent();
    const auto keptTip = voucher->tipAmount();
    client->getVoucherWithCode(
        voucher->mainCode(), voucher->secondaryCode(), dealId,
        [voucher, now, keptBill, keptTip, press, done](const std::shared_ptr<KVVoucher>& found,
                                                       const std::optional<foundation::DomainError>& error) {
          *now = error ? nullptr : found;
          const bool redeemed = *now && (found->isRedeemed() || found->isValidStatusAfterRedemption());
          const Whose whose =
              redeemed ? whoseRedemption(*found, press, KVVoucherAPIClient::answerTime(*found)) : Whose::kAnother;
          if (redeemed && whose == Whose::kThisPress) {
            done(KVActionState::kDone, std::nullopt);
            return;
          }
          voucher->setAmountSpent(keptBill);
          voucher->setTipAmount(keptTip);
          if (redeemed) {
            if (whose != Whose::kAnother) {
              foundation::Log::warning("a redemption's record cannot tell whether it is this press's");
              done(KVActionState::kOtherwise, unclearRedemptionError(*found, whose));
            } else {
              foundation::Log::warning("a redemption's record holds another redemption");
              done(KVActionState::kOtherwise, redeemedElsewhereError(*found));
            }
            return;
          }
          done(*now ? KVActionState::kNotDone : KVActionState::kNotKnown, error);
        });
  };
}

// What the delegate is told once the answer, and the record where it could not tell, settled a
// redemption. `now`: the voucher the record's look-up read for this press (none: not read since
// it was sent).
void tellRedemption(const DelegateSlot& slot, const std::shared_ptr<KVVoucher>& voucher,
                    const std::shared_ptr<KVVoucher>& redeemed, const std::shared_ptr<KVVoucher>& now,
                    const std::string& redeemedStatus, const KVActionResult& result) {
  auto delegate = current(slot);
  if (!delegate) return;
  const bool checked = now != nullptr;
  switch (result.kind) {
    case KVActionResult::Kind::kDone:
      if (checked) {
        now->setStatus(redeemedStatus);
        delegate->didRedeemVoucher(now);
      } else if (redeemed) {
        delegate->didRedeemVoucher(redeemed);
      } else {
        // The answer of the same press made elsewhere while this one waited: the voucher it named.
        voucher->setStatus(redeemedStatus);
        delegate->didRedeemVoucher(voucher);
      }
      return;
    case KVActionResult::Kind::kNotDone:
      if (checked) {
        // The back end says it is not redeemed: the merchant may press again.
        delegate->didFailRedeemVoucher(now, notRedeemedError());
        return;
      }
      break;
    case KVActionResult::Kind::kRefused:
      if (checked) {
        delegate->didFailRedeemVoucher(now, *result.error);
        return;
      }
      break;
    case KVActionResult::Kind::kOtherwise:
      // Told as the record holds it, never as this press's redemption.
      delegate->didFailRedeemVoucher(checked ? now : voucher, *result.error);
      return;
    case KVActionResult::Kind::kNotKnown:
      // Never told as a failure, nor as a redemption made before.
      delegate->didFailRedeemVoucher(voucher, *result.error);
      return;
  }
  delegate->didFailRedeemVoucher(redeemed ? redeemed : voucher, *result.error);
}

}  // namespace

KVRedemptionController::KVRedemptionController()
    : voucherClients_([] { return KVAPI::voucherClient(); }),
      dealClients_([] { return KVAPI::dealClient(); }),
      delegate_(std::make_shared<std::weak_ptr<KVRedemptionControllerDelegate>>()) {}

void KVRedemptionController::setClientProviders(VoucherClientProvider voucherClients,
                                                DealClientProvider dealClients) {
  voucherClients_ = std::move(voucherClients);
  dealClients_ = std::move(dealClients);
}

std::weak_ptr<KVRedemptionControllerDelegate> KVRedemptionController::delegate() const { return *delegate_; }

void KVRedemptionController::setDelegate(std::weak_ptr<KVRedemptionControllerDelegate> delegate) {
  *delegate_ = std::move(delegate);
}

bool KVRedemptionController::wasRedeemedBefore(const std::shared_ptr<KVVoucher>& voucher,
                                               const foundation::DomainError& error) {
  return voucher && voucher->voucherTypeValue() == 0 && voucher->isRedeemed() && !isUnclearRedemption(error) &&
         KVOutcomeCheck::read(error).kind != KVActionResult::Kind::kNotKnown;
}

bool KVRedemptionController::isUnclearRedemption(const foundation::DomainError& error) {
  return error.domain() == KVError::errorDomain() && error.code() == kRedemptionUnclearErrorCode;
}

KVError KVRedemptionController::validationErrorForVoucher(const KVVoucher& voucher) {
  if (voucher.isDuplicated()) {
    return KVError::errorWithCode(voucher.secondaryCode() ? kDuplicatedCustomerCodeErrorCode : kDuplicatedCodeErrorCode);
  }
  const auto message = voucher.errorMessage();
  const KVError underlying(voucher.errorCode(), message, std::nullopt);
  return KVError::errorWithCode(kValidationErrorCode, underlying);
}

std::optional<std::string> KVRedemptionController::readableReasonForError(const foundation::DomainError& error) {
  if (error.code() != kValidationErrorCode) return std::nullopt;
  const auto& voucherError = error.underlyingError();
  if (voucherError && (voucherError->localizedFailureReason() || voucherError->errorDescription())) return std::nullopt;
  return KVLocalizedString("general_error_general_error_invalid_voucher");
}

void KVRedemptionController::validateVoucherWithMainCode(const std::string& mainCode) {
  validateVoucherWithMainCode(mainCode, std::nullopt, std::nullopt);
}

void KVRedemptionController::validateVoucherWithMainCode(const std::string& mainCode,
                                                         const std::optional<std::string>& secondaryCode,
                                                         const std::optional<std::string>& dealId) {
  DelegateSlot slot = delegate_;
  // Text with control characters (or not UTF-8) is no code of ours, whoever typed or scanned it.
  if (!isAcceptable(mainCode) || !isAcceptable(secondaryCode) || !isAcceptable(dealId)) {
    if (auto delegate = current(slot)) delegate->didFailValidateVoucher(nullptr, KVError::errorWithCode(kInvalidCodeErrorCode));
    return;
  }
  // Longer than any code the back ends issue: no such voucher, and no need to ask.
  if (!isWithinLength(mainCode) || !isWithinLength(secondaryCode) || !isWithinLength(dealId)) {
    const KVError underlying(1, KVLocalizedString("general_error_general_error_code_does_not_exist"), std::nullopt);
    if (auto delegate = current(slot)) {
      delegate->didFailValidateVoucher(nullptr, KVError::errorWithCode(kValidationErrorCode, underlying));
    }
    return;
  }
  auto client = voucherClients_ ? voucherClients_() : nullptr;
  if (!client) {
    if (auto delegate = current(slot)) delegate->didFailValidateVoucher(nullptr, emptyAnswerError());
    return;
  }
  client->getVoucherWithCode(
      mainCode, secondaryCode, dealId,
      [slot, dealClients = dealClients_](const std::shared_ptr<KVVoucher>& voucher, const std::optional<foundation::DomainError>& error) {
        if (error) {
          if (auto delegate = current(slot)) delegate->didFailValidateVoucher(nullptr, *error);
          return;
        }
        if (!voucher) {
          if (auto delegate = current(slot)) delegate->didFailValidateVoucher(nullptr, emptyAnswerError());
          return;
        }
        if (voucher->demoVoucherValue()) {
          foundation::RunLoop::main().postAfter(kDemoAnswerDelay, [slot, voucher] { reportValidation(slot, voucher); });
          return;
        }
        if (!voucher->isValidStatusAfterValidation()) {
          reportValidation(slot, voucher);
          return;
        }
        auto option = voucher->option();
        auto dealClient = option && !option->deal() && dealClients ? dealClients() : nullptr;
        if (!dealClient) {
          reportValidation(slot, voucher);
          return;
        }
        // The deal's fine print is shown with the voucher; a failed fetch never fails the validation.
        dealClient->getDeal(option, KVDealAPIClient::kContextValidateVoucher,
                            [slot, voucher](const auto&, const auto&) { reportValidation(slot, voucher); });
      });
}

void KVRedemptionController::redeemVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  DelegateSlot slot = delegate_;
  auto client = voucherClients_ ? voucherClients_() : nullptr;
  if (!client) {
    if (auto delegate = current(slot)) delegate->didFailRedeemVoucher(voucher, emptyAnswerError());
    return;
  }
  // What the record must show for a redemption to be this press's. The voucher's latest read,
  // when it found it not redeemed, is the back end's time before the press.
  std::optional<KVVoucherAPIClient::AnswerTime> notRedeemed;
  if (voucher && !voucher->isRedeemed()) notRedeemed = KVVoucherAPIClient::answerTime(*voucher);
  auto press = std::make_shared<OpenPress>(OpenPress{foundation::RunLoop::main().uptimeCountingSleep(), notRedeemed,
                                                     {{client->deviceLocation(), client->deviceLocationNamesDevice()}}});
  // The voucher the redemption's answer brought, and the one the look-up read (none: not read
  // since this press was sent).
  auto answered = std::make_shared<std::shared_ptr<KVVoucher>>();
  auto now = std::make_shared<std::shared_ptr<KVVoucher>>();
  const std::string redeemedStatus = client->platform() == 0 ? "redeemed" : "SUCCESSFULLY_REDEEMED";
  auto send = [client, voucher, answered, now](KVUnsettledActions::SendCompletion sent) {
    *now = nullptr;
    client->redeemVoucher(voucher, [answered, sent](const std::shared_ptr<KVVoucher>& redeemed,
                                                    const std::optional<foundation::DomainError>& error) {
      *answered = redeemed;
      if (!error && !(redeemed && redeemed->isValidStatusAfterRedemption())) {
        // Answered with a state that is no redemption: refused as that state.
        const std::optional<std::string> message = redeemed ? redeemed->errorMessage() : std::nullopt;
        return sent(KVError(kInvalidStatusAfterRedemptionErrorCode, message, std::nullopt));
      }
      sent(error);
    });
  };
  auto tell = [slot, voucher, answered, now, redeemedStatus](const KVActionResult& result) {
    tellRedemption(slot, voucher, *answered, *now, redeemedStatus, result);
  };
  if (!voucher) {
    // Nothing to look up: told as the answer reads.
    send([tell](const std::optional<foundation::DomainError>& answer) {
      KVOutcomeCheck::settle(answer, nullptr, nullptr, tell);
    });
    return;
  }
  auto& actions = KVUnsettledActions::shared();
  const KVActionKey key{client->merchantId().value_or(""), KVActionKind::kRedemption, redemptionKey(*voucher)};
  const auto open = actions.find(key);
  // A refusal while an earlier press is open may be the answer to that one.
  const bool mayBeOurs = open.has_value();
  // Kept open, this press stands for the earlier ones too: the record may hold any of them.
  if (const auto* earlier = open ? std::any_cast<OpenPress>(&open->sent) : nullptr) mergeEarlier(*press, *earlier);
  KVUnsettledActions::Action action;
  action.key = key;
  action.sent = *press;
  action.check = [client, voucher, now, press](const std::any* earlier) {
    if (const auto* other = earlier ? std::any_cast<OpenPress>(earlier) : nullptr) mergeEarlier(*press, *other);
    return redemptionCheck(client, voucher, now, *press);
  };
  action.send = std::move(send);
  action.refusalMayBeDone = [mayBeOurs](const foundation::DomainError&) { return mayBeOurs; };
  actions.perform(std::move(action), [key, press, now, mayBeOurs, tell](const KVActionResult& result) {
    // Read as not redeemed (the record may not be up to date yet), or not sent while an earlier
    // press is open, it stays open: the next press looks the record up first, and a refusal of it
    // is checked against the presses. A redemption the record holds settles them all.
    const bool open = result.kind == KVActionResult::Kind::kNotDone || result.kind == KVActionResult::Kind::kRefused;
    if (open && (*now || mayBeOurs)) {
      KVUnsettledActions::shared().keep(key, *press, KVError::errorWithCode(KVError::kOutcomeUnknown));
    }
    tell(result);
  });
}
