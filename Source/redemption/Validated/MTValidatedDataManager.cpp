/*
 * Looks up vouchers and search hits in the object store, validates the codes of several hits
 * together, and redeems or edits single vouchers. A validation runs as a Batch and a redemption as
 * a Redemption; each takes its own controller, listens as its delegate and reports back to the
 * manager when done. The manager keeps one current batch but a list of running redemptions.
 * Amounts typed for a redemption are written onto the voucher by updateVoucherWithId(), which also
 * remembers the earlier ones, so that editRedeemedVoucher() can put them back.
 */
#include "Source/redemption/Validated/MTValidatedDataManager.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/shell/KVError.h"

// One validation of several codes together, with its own redemption controller.
class MTValidatedDataManager::Batch : public KVRedemptionControllerDelegate,
                                      public std::enable_shared_from_this<Batch> {
 public:
  Batch(std::weak_ptr<MTValidatedDataManager> owner, std::vector<std::string> searchIds, std::vector<std::string> codes,
        std::shared_ptr<KVRedemptionController> controller)
      : owner_(std::move(owner)),
        searchIds_(std::move(searchIds)),
        codes_(std::move(codes)),
        controller_(std::move(controller)) {}

  // Kept apart from the constructor because weak_from_this() gives a usable pointer only once a
  // shared_ptr owns the object. With no codes no answer will ever come, so the batch finishes at
  // once, inside this call.
  void start() {
    controller_->setDelegate(weak_from_this());
    if (codes_.empty()) {
      finishIfComplete();
      return;
    }
    // All at once; the answers come back in any order.
    for (const auto& code : codes_) controller_->validateVoucherWithMainCode(code);
  }

  const std::vector<std::string>& searchIds() const { return searchIds_; }
  const std::vector<std::string>& codes() const { return codes_; }
  const std::vector<std::shared_ptr<KVVoucher>>& validations() const { return validations_; }
  // The vouchers the back end answered in a state that is no validation (suspended, say).
  const std::vector<std::shared_ptr<KVVoucher>>& refusals() const { return refusals_; }
  const std::optional<foundation::DomainError>& firstError() const { return firstError_; }
  std::size_t failures() const { return failures_; }
  bool isFinished() const { return finished_; }

  // An answer without a voucher counts as a failure but leaves no error behind; otherwise the
  // batch would wait for it forever.
  void didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) override {
    if (finished_) return;
    if (voucher) {
      validations_.push_back(voucher);
    } else {
      ++failures_;
    }
    finishIfComplete();
  }
  // A refused voucher is counted in failures_ and also kept in refusals_. Only the first error is
  // remembered, and with answers in any order that is the first to arrive, not the one of the
  // first code.
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override {
    if (finished_) return;
    ++failures_;
    if (voucher) refusals_.push_back(voucher);
    if (!firstError_) firstError_ = error;
    finishIfComplete();
  }
  void didRedeemVoucher(const std::shared_ptr<KVVoucher>&) override {}
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>&, const foundation::DomainError&) override {}

 private:
  // Each code adds one to either validations_ or failures_, and refusals are already among the
  // failures. With 3 codes, 2 validations and 1 refusal give 2 + 1 = 3 and the batch ends; adding
  // refusals_ too would end it early.
  void finishIfComplete() {
    if (validations_.size() + failures_ < codes_.size()) return;
    // Set before the owner is told, so that a late answer is dropped and isValidatingBatch() is
    // already false inside the completion.
    finished_ = true;
    controller_->setDelegate({});
    if (auto owner = owner_.lock()) owner->mt_batchDidFinish(*this);
  }

  std::weak_ptr<MTValidatedDataManager> owner_;
  std::vector<std::string> searchIds_;
  std::vector<std::string> codes_;
  std::shared_ptr<KVRedemptionController> controller_;
  std::vector<std::shared_ptr<KVVoucher>> validations_;
  std::vector<std::shared_ptr<KVVoucher>> refusals_;
  std::optional<foundation::DomainError> firstError_;
  std::size_t failures_ = 0;
  bool finished_ = false;
};

// One redemption with its own controller; answers its completion once, then lets go of it.
class MTValidatedDataManager::Redemption : public KVRedemptionControllerDelegate,
                                           public std::enable_shared_from_this<Redemption> {
 public:
  Redemption(std::weak_ptr<MTValidatedDataManager> owner, std::shared_ptr<KVRedemptionController> controller,
             VoucherCompletion completion)
      : owner_(std::move(owner)), controller_(std::move(controller)), completion_(std::move(completion)) {}

  void start(const std::shared_ptr<KVVoucher>& voucher) {
    controller_->setDelegate(weak_from_this());
    controller_->redeemVoucher(voucher);
  }

  void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) override { finish(voucher, std::nullopt); }
  // The completion can receive a voucher together with an error, so success is told by the missing
  // error and not by the voucher.
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override {
    finish(voucher, error);
  }
  void didValidateVoucher(const std::shared_ptr<KVVoucher>&) override {}
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>&, const foundation::DomainError&) override {}

 private:
  void finish(const std::shared_ptr<KVVoucher>& voucher, const std::optional<foundation::DomainError>& error) {
    if (finished_) return;
    finished_ = true;
    // The owner drops its pointer to this redemption in mt_redemptionDidFinish(); self keeps the
    // object alive until the completion has returned.
    auto self = shared_from_this();
    controller_->setDelegate({});
    // Taken out of the member first, so that whatever the completion captured is released when
    // this call ends.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (auto owner = owner_.lock()) owner->mt_redemptionDidFinish(*this);
    if (completion) completion(voucher, error);
  }

  std::weak_ptr<MTValidatedDataManager> owner_;
  std::shared_ptr<KVRedemptionController> controller_;
  VoucherCompletion completion_;
  bool finished_ = false;
};

// The default factory makes a new controller per call. A controller is given one delegate at a
// time, so sharing one would send the answers of one operation to another.
MTValidatedDataManager::MTValidatedDataManager()
    : controllers_([] { return std::make_shared<KVRedemptionController>(); }) {}

MTValidatedDataManager::~MTValidatedDataManager() = default;

std::shared_ptr<KVRedemptionController> MTValidatedDataManager::mt_newController() const {
  // Falls back to a plain controller when the factory is unset or returns null, so callers can use
  // the result unchecked.
  auto controller = controllers_ ? controllers_() : nullptr;
  return controller ? controller : std::make_shared<KVRedemptionController>();
}

// MARK: Store

std::vector<std::shared_ptr<KVVoucher>> MTValidatedDataManager::getVouchersWithIds(
    const std::vector<std::string>& voucherIds, std::string* error) {
  // Identifiers that lead to no voucher are skipped, so the result can be shorter than voucherIds
  // and must not be matched to it by index.
  std::vector<std::shared_ptr<KVVoucher>> vouchers;
  for (const auto& voucherId : voucherIds) {
    if (auto voucher = getVoucherWithId(voucherId, error)) vouchers.push_back(std::move(voucher));
  }
  return vouchers;
}

std::shared_ptr<KVVoucher> MTValidatedDataManager::getVoucherWithId(const std::string& voucherId, std::string* error) {
  // Without a context for this thread the result is null and error is left untouched, so a null
  // result does not imply an error text.
  if (!contextForCurrentThread()) return nullptr;
  return KVVoucher::managedObjectWithLocalIdentifier(voucherId, error);
}

std::shared_ptr<KVVoucherSearch> MTValidatedDataManager::mt_getVoucherSearchWithId(const std::string& searchId,
                                                                                   std::string* error) {
  if (!contextForCurrentThread()) return nullptr;
  return KVVoucherSearch::managedObjectWithLocalIdentifier(searchId, error);
}

std::vector<std::shared_ptr<KVVoucherSearch>> MTValidatedDataManager::mt_getVoucherSearchsWithIds(
    const std::vector<std::string>& searchIds, std::string* error) {
  std::vector<std::shared_ptr<KVVoucherSearch>> hits;
  for (const auto& searchId : searchIds) {
    if (auto hit = mt_getVoucherSearchWithId(searchId, error)) hits.push_back(std::move(hit));
  }
  return hits;
}

std::shared_ptr<KVVoucher> MTValidatedDataManager::updateVoucherWithId(const std::string& voucherId,
                                                                       std::int64_t totalAmount, std::int64_t tipAmount,
                                                                       std::string* error) {
  auto voucher = getVoucherWithId(voucherId, error);
  if (!voucher) return nullptr;
  // Read before the setters below overwrite the amounts. try_emplace keeps an existing entry: with
  // a bill of 0 on record, typing 5000 and then 6000 still leaves 0 held, not 5000.
  heldBeforeRedemption_.try_emplace(voucher->getLocalIdentifier(), HeldAmounts{voucher->amountSpent(), voucher->tipAmount()});
  voucher->setAmountSpent(totalAmount);
  voucher->setTipAmount(tipAmount);
  return voucher;
}

// MARK: Several search hits

void MTValidatedDataManager::validateVoucherSearchIds(const std::vector<std::string>& searchIds,
                                                      VouchersCompletion completion) {
  // Replaced even when the same batch is still running: the newest completion gets its result and
  // the earlier one is not called.
  voucherValidationHandler_ = std::move(completion);
  // The identifiers must match in order too; the same ones in another order start a new batch.
  if (batch_ && !batch_->isFinished() && batch_->searchIds() == searchIds) return;

  std::vector<std::string> codes;
  for (const auto& hit : mt_getVoucherSearchsWithIds(searchIds, nullptr)) {
    // A hit without a code is left out, so there may be fewer codes than identifiers, or none.
    if (auto code = hit->code()) codes.push_back(*code);
  }
  batch_ = std::make_shared<Batch>(weak_from_this(), searchIds, std::move(codes), mt_newController());
  // This second pointer keeps the batch alive through start(): an answer may come at once, and its
  // completion may ask for another validation, which replaces batch_.
  auto batch = batch_;
  batch->start();
}

void MTValidatedDataManager::mt_batchDidFinish(const Batch& batch) {
  if (batch_.get() != &batch) return;  // an earlier batch
  // The completion may hold the interactor that holds this data manager: let go of it.
  auto handler = std::move(voucherValidationHandler_);
  // A moved-from std::function has no specified content, so it is cleared outright. This happens
  // before the call, so a handler set by the completion itself survives.
  voucherValidationHandler_ = nullptr;
  if (!handler) return;
  // A voucher in a state that cannot be redeemed is shown with that state; with nothing to show,
  // the merchant hears why.
  auto shown = batch.validations();
  shown.insert(shown.end(), batch.refusals().begin(), batch.refusals().end());
  std::optional<foundation::DomainError> error;
  // One voucher to show is enough to keep the error back: of 2 codes, 1 validated and 1 failed
  // without a voucher gives one voucher and no error.
  if (shown.empty() && batch.failures() > 0) error = batch.firstError();
  handler(shown, error);
}

// The batch stays in place after it finishes, so its codes, validations and failures can be read
// until the next one replaces it.
std::vector<std::string> MTValidatedDataManager::multiValidationCodes() const {
  return batch_ ? batch_->codes() : std::vector<std::string>{};
}

std::vector<std::shared_ptr<KVVoucher>> MTValidatedDataManager::multiValidations() const {
  return batch_ ? batch_->validations() : std::vector<std::shared_ptr<KVVoucher>>{};
}

std::size_t MTValidatedDataManager::failedMultiValidations() const { return batch_ ? batch_->failures() : 0; }

bool MTValidatedDataManager::isValidatingBatch() const { return batch_ && !batch_->isFinished(); }

// MARK: Redemption and edit

void MTValidatedDataManager::redeemVoucher(const std::shared_ptr<KVVoucher>& voucher, VoucherCompletion completion) {
  auto redemption = std::make_shared<Redemption>(weak_from_this(), mt_newController(), std::move(completion));
  // Listed before it starts: the controller gets only a weak pointer, and an answer arriving
  // during start() must find the entry to remove it.
  redemptions_.push_back(redemption);
  redemption->start(voucher);
}

void MTValidatedDataManager::mt_redemptionDidFinish(const Redemption& redemption) {
  std::erase_if(redemptions_, [&redemption](const auto& pending) { return pending.get() == &redemption; });
}

void MTValidatedDataManager::editRedeemedVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                                 std::optional<std::int64_t> totalAmount,
                                                 std::optional<std::int64_t> tipAmount, VoucherCompletion completion) {
  auto client = KVAPI::voucherClient();
  // Returns before the held amounts are touched, so a later attempt can still restore them.
  if (!client) {
    if (completion) completion(nullptr, KVError::errorWithCode(1000));
    return;
  }
  // The edit follows a refused redemption: the voucher holds what the record held before it, and
  // the typed amounts only go as the edit's.
  if (voucher) {
    // With 0 on record and 5000 typed, the voucher goes back to 0 while 5000 travels as
    // totalAmount. The entry is then erased, so the next updateVoucherWithId() holds fresh values.
    if (auto held = heldBeforeRedemption_.find(voucher->getLocalIdentifier()); held != heldBeforeRedemption_.end()) {
      voucher->setAmountSpent(held->second.bill);
      voucher->setTipAmount(held->second.tip);
      heldBeforeRedemption_.erase(held);
    }
  }
  client->editRedeemedVoucher(voucher, totalAmount, tipAmount, std::move(completion));
}
