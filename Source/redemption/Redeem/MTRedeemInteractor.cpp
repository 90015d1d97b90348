/*
 * Turns the presenter's requests into data manager calls and hands the answers back as display
 * objects or wrapped errors. A name search runs from requestVouchersWithQuery through a delayed
 * mt_search to mt_askWord, which is called for the next word from inside each answer and ends in
 * mt_finishSearch or mt_failSearch. The search identity ties these steps together: a step whose
 * identity is no longer the current one stops silently. The kept vouchers stay in
 * lastQueryResult_, from which the e-mail and voucher getters read, so those answer for the last
 * finished search, not for one under way.
 */
#include "Source/redemption/Redeem/MTRedeemInteractor.h"

#include <algorithm>
#include <set>
#include <utility>

#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/redemption/Redeem/KVRedeemByNameHelper.h"
#include "Source/shell/KVError.h"
#include "platform/services/CameraAuthorization.h"

namespace {

bool sameName(const MTRedeemVoucherDO& voucher, const std::optional<std::string>& firstName,
              const std::optional<std::string>& lastName) {
  return voucher.firstName() == firstName && voucher.lastName() == lastName;
}

// The chosen customer's voucher: by hash name, by names only when the customer has no hash.
// Two customers may share a name; their vouchers must not be handed over together.
bool sameCustomer(const MTRedeemVoucherDO& voucher, const std::optional<std::string>& firstName,
                  const std::optional<std::string>& lastName, const std::optional<std::string>& hashName) {
  // A voucher without a hash does not match here, even under the same name.
  if (hashName) return voucher.hashName() == hashName;
  return !voucher.hashName() && sameName(voucher, firstName, lastName);
}

}  // namespace

// A search still waiting out its delay is dropped; answers under way find their weak reference
// empty.
MTRedeemInteractor::~MTRedeemInteractor() { scheduledSearch_.cancel(); }

// MARK: Name search

bool MTRedeemInteractor::requestVouchersWithQuery(const std::string& query, bool immediate) {
  auto tokens = KVRedeemByNameHelper::prepareQueryForRequest(query, immediate);
  if (!tokens) return false;
  // From here on the query is accepted. A rejected one has returned above with the timer, the
  // words and the identity untouched, which is what lets a search under way go on.
  scheduledSearch_.cancel();
  lastQuery_ = query;
  lastQueryTokens_ = std::move(*tokens);
  // Makes a running search stale at once; leaving it to mt_search would let old answers through
  // during the delay.
  ++searchIdentity_;
  std::weak_ptr<MTRedeemInteractor> weakSelf = weak_from_this();
  scheduledSearch_ = foundation::RunLoop::main().postAfter(immediate ? 0.0 : kSearchDelay, [weakSelf] {
    if (auto self = weakSelf.lock()) self->mt_search();
  });
  return true;
}

void MTRedeemInteractor::mt_search() {
  // A retry arrives here directly, so a search still scheduled is cancelled or it would run as
  // well.
  scheduledSearch_.cancel();
  auto search = std::make_shared<Search>();
  // The run takes its own identity and copies of the query and words, because the members may
  // change while its answers are awaited.
  search->identity = ++searchIdentity_;
  search->query = lastQuery_;
  search->tokens = lastQueryTokens_;
  mt_askWord(std::move(search), 0);
}

void MTRedeemInteractor::mt_askWord(std::shared_ptr<Search> search, std::size_t index) {
  if (!mt_isCurrent(*search)) return;
  // The words have all been answered. With two words, index 0 and 1 ask the server and index 2
  // lands here.
  if (index == search->tokens.size()) {
    mt_finishSearch(*search);
    return;
  }
  auto data = dataManager();
  if (!data) return;
  std::weak_ptr<MTRedeemInteractor> weakSelf = weak_from_this();
  auto task = data->getVouchersWithQuery(
      search->tokens[index],
      [weakSelf, search, index](const std::optional<std::vector<std::shared_ptr<KVVoucherSearch>>>& vouchers,
                                const std::optional<foundation::DomainError>& error) {
        auto self = weakSelf.lock();
        if (!self || !self->mt_isCurrent(*search)) return;
        // One failed word fails the whole search: the hits so far are dropped and lastQueryResult_
        // keeps the previous result. An answer with neither an error nor a list counts as error
        // 1000.
        if (error || !vouchers) {
          self->mt_failSearch(*search, error ? *error : KVError::errorWithCode(1000));
          return;
        }
        // The hits of this word, as they are now: the next word's answer replaces the stored hits.
        for (const auto& hit : *vouchers) {
          if (!hit) continue;
          search->found.push_back(MTRedeemVoucherDO::voucherWithIdentifier(
              hit->getLocalIdentifier(), hit->code(), std::nullopt, false, hit->email(), hit->firstName(),
              hit->lastName(), hit->hashName()));
        }
        self->mt_askWord(search, index + 1);
      });
  // Only the first word's request is recorded, under the whole query text. The map holds it
  // weakly, so released requests leave expired entries, which are swept here.
  if (index == 0 && task) {
    std::erase_if(queryTasks_, [](const auto& entry) { return entry.second.expired(); });
    queryTasks_[search->query] = task;
  }
}

void MTRedeemInteractor::mt_finishSearch(const Search& search) {
  auto data = dataManager();
  std::vector<MTRedeemVoucherDO> kept;
  for (const auto& voucher : search.found) {
    // The server was asked for one word at a time, so a hit may lack the others: for "anna lee",
    // an Anna Smith found by the first word is dropped here. An Anna Lee returned for both words
    // is kept twice.
    if (!KVRedeemByNameHelper::voucher(voucher, search.tokens)) continue;
    MTRedeemVoucherDO keptVoucher = voucher;
    if (data && voucher.mainCode()) {
      // Search hits are built without a customer code; it is filled in from the stored voucher
      // when there is one.
      if (auto stored = data->getVoucherWithMainCode(*voucher.mainCode(), std::nullopt, nullptr)) {
        keptVoucher.setCustomerCode(stored->secondaryCode());
      }
    }
    kept.push_back(std::move(keptVoucher));
  }
  // Stored before the presenter is told, so that the getters already answer for this query from
  // inside didQuery.
  lastQueryResult_ = kept;
  if (auto presenter = this->presenter()) presenter->didQuery(search.query, kept);
  KVRedeemByNameHelper::trackVoucherSearchForQuery(search.query, !kept.empty());
}

void MTRedeemInteractor::mt_failSearch(const Search& search, const foundation::DomainError& error) {
  auto presenter = this->presenter();
  if (!presenter) return;
  std::weak_ptr<MTRedeemInteractor> weakSelf = weak_from_this();
  // Searches again with the words current when the retry is chosen.
  MTInvocation retry = [weakSelf] {
    if (auto self = weakSelf.lock()) self->mt_search();
  };
  const MTRedeemError wrapped =
      MTRedeemError::errorWithQueryError(error, presenter->getRedeemErrorRecoverer(), std::move(retry));
  presenter->didFailQuery(search.query, wrapped);
}

std::shared_ptr<net::DataTask> MTRedeemInteractor::taskForQuery(const std::string& query) {
  auto found = queryTasks_.find(query);
  if (found == queryTasks_.end()) return nullptr;
  auto task = found->second.lock();
  if (!task) queryTasks_.erase(found);
  return task;
}

std::vector<std::string> MTRedeemInteractor::getLastQueryEmailsForFirstName(const std::optional<std::string>& firstName,
                                                                            const std::optional<std::string>& lastName,
                                                                            const std::optional<std::string>& hashName) {
  std::set<std::string> emails;
  for (const auto& voucher : lastQueryResult_) {
    if (sameCustomer(voucher, firstName, lastName, hashName) && voucher.email()) emails.insert(*voucher.email());
  }
  return {emails.begin(), emails.end()};
}

std::vector<MTRedeemVoucherDO> MTRedeemInteractor::getLastQueryVouchersForFirstName(
    const std::optional<std::string>& firstName, const std::optional<std::string>& lastName,
    const std::optional<std::string>& email, const std::optional<std::string>& hashName) {
  // The choice is reported on each call, so calling this merely to look at the vouchers would be
  // tracked as a selection too.
  KVRedeemByNameHelper::trackVoucherSelectionForFirstName(firstName, lastName, lastQuery_, lastQueryTokens_);
  std::vector<MTRedeemVoucherDO> vouchers;
  for (const auto& voucher : lastQueryResult_) {
    if (!sameCustomer(voucher, firstName, lastName, hashName)) continue;
    if (email && voucher.email() != email) continue;
    vouchers.push_back(voucher);
  }
  return vouchers;
}

// MARK: Camera

void MTRedeemInteractor::requestAccessForVideoMediaType(std::function<void(bool granted)> completion) {
  if (auto data = dataManager()) data->requestAccessForVideoMediaType(std::move(completion));
}

long MTRedeemInteractor::getAuthotizationStatusForVideoMediaType() {
  return static_cast<long>(services::CameraAuthorization::shared().statusForVideo());
}

// MARK: Validation

void MTRedeemInteractor::validateVoucherWithMainCode(const std::string& mainCode,
                                                     const std::optional<std::string>& secondaryCode,
                                                     const std::optional<std::string>& dealId) {
  auto data = dataManager();
  if (!data) return;
  std::weak_ptr<MTRedeemInteractor> weakSelf = weak_from_this();
  // The handler is installed before the validation starts, so that it is in place for the answer.
  data->setVoucherValidationHandler([weakSelf](const std::shared_ptr<KVVoucher>& voucher,
                                               const std::optional<foundation::DomainError>& error) {
    auto self = weakSelf.lock();
    auto presenter = self ? self->presenter() : nullptr;
    if (!presenter) return;
    std::optional<MTRedeemVoucherDO> display;
    // Built even when an error came along, since a failure is reported together with its voucher.
    if (voucher) {
      display = MTRedeemVoucherDO::voucherWithIdentifier(voucher->getLocalIdentifier(), voucher->mainCode(),
                                                         voucher->secondaryCode(), true);
    }
    if (!error && display) {
      presenter->didValidateVoucher(*display);
      return;
    }
    // Success needs a voucher and no error; an answer with neither becomes error 1000.
    const foundation::DomainError failure = error ? *error : KVError::errorWithCode(1000);
    presenter->didFailValidateVoucher(display,
                                      MTRedeemError::errorWithVoucherError(failure, presenter->getRedeemErrorRecoverer()));
  });
  data->validateVoucherWithMainCode(mainCode, secondaryCode, dealId);
}

// MARK: Preferences

bool MTRedeemInteractor::getIsUSAPI() {
  auto data = dataManager();
  return data && data->isUSAPI();
}

bool MTRedeemInteractor::getRedeemNumPadKeyboard() {
  auto data = dataManager();
  return data && data->lastKeyboardType() == 2;
}

bool MTRedeemInteractor::getFrontCamera() {
  auto data = dataManager();
  return data && data->lastCameraType() == 2;
}

void MTRedeemInteractor::setFrontCamera(bool frontCamera) {
  if (auto data = dataManager()) data->setCameraType(frontCamera ? 2 : 1);
}

bool MTRedeemInteractor::getRedeemOnScan() {
  auto data = dataManager();
  // Stored as 1 for on and 2 for off; other values read as off.
  return data && data->lastScanMode() == 1;
}

void MTRedeemInteractor::setRedeemOnScan(bool redeemOnScan) {
  if (auto data = dataManager()) data->setScanMode(redeemOnScan ? 1 : 2);
}

long MTRedeemInteractor::getRedeemMode() {
  auto data = dataManager();
  const long mode = data ? data->redemptionMode() : 1;
  // A stored 7 or a missing data manager is treated like 1. The fallback to 2 is not written back,
  // so the stored mode stays as it was.
  if (mode == 2 || mode == 3) return mode;
  // Without a camera the scanner can show nothing: open where the code is typed.
  return services::CameraAuthorization::shared().hasCamera() ? 1 : 2;
}

void MTRedeemInteractor::setRedeemMode(long mode) {
  if (auto data = dataManager()) data->setRedemptionMode(mode == 2 || mode == 3 ? mode : 1);
}

bool MTRedeemInteractor::getIsMerchantbyNameEnabled() {
  auto data = dataManager();
  return data && data->isMerchantbyNameEnabled();
}

bool MTRedeemInteractor::getAutoRedeemWarningShown() {
  auto data = dataManager();
  return data && data->autoRedeemWarningShown();
}

void MTRedeemInteractor::setAutoRedeemWarningShown(bool shown) {
  if (auto data = dataManager()) data->setAutoRedeemWarningShown(shown);
}
