/*
 * Drives the validated-voucher module from stored identifiers to what the merchant sees: statuses
 * and texts are worked out from vouchers, search hits are validated in batches, and redemptions
 * and edits are sent and their failures worded. The batch tests use a client that answers by hand,
 * so the order of answers is theirs to choose; the tests that log in use the sandbox back end.
 * There, an event goes to the presenter, the run loop is pumped until the fake view or the
 * recording delegate has heard the awaited call, and then the ordered calls, the requests sent and
 * the sandbox's record are compared. Vouchers and hits are passed around by local identifier,
 * while redemption paths carry the back end's uuid. The call lists only grow, so a test clears
 * them before it waits for a call of a kind already heard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/redemption/Validated/MTValidatedDataManager.h"
#include "Source/redemption/Validated/MTValidatedInteractor.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/Json.h"
#include "platform/net/Errors.h"
#include "tests/Source/redemption/RedemptionModuleTestSupport.h"

namespace {

using foundation::Json;
using Vouchers = std::vector<std::shared_ptr<KVVoucher>>;

// Look-ups go by code and redemptions by uuid, so each uuid here must stay paired in the sandbox's
// data with the code beside it.
constexpr const char* kUsedUuid = "5a1f0c3e-0006-4b6e-8c1a-000001000106";       // BDB-2001-USED
constexpr const char* kRedeemableUuid = "5a1f0c3e-0001-4b6e-8c1a-000001000101";  // BDB-1001-REDM
constexpr const char* kSecondUuid = "5a1f0c3e-0002-4b6e-8c1a-000001000102";      // BDB-1002-REDM

// Redeeming (POST) and editing a redemption (PUT) share this path, so a fault or a request count
// must name the method as well.
std::string redemptionPath(const std::string& uuid) { return "v2/merchant_vouchers/vouchers/" + uuid + "/redemption"; }

// A voucher client whose look-ups wait until the test answers them, code by code.
class ManualVoucherClient : public KVVoucherAPIClient {
 public:
  // Each send is noted in order and its completion queued under its code. The same code asked
  // twice waits twice, and an absent code counts as the empty one.
  void getVoucherWithCode(const std::optional<std::string>& code, const std::optional<std::string>&,
                          const std::optional<std::string>&, VoucherCompletion completion) override {
    asked.push_back(code.value_or(""));
    pending[code.value_or("")].push_back(std::move(completion));
  }
  // From here on the calls drop their completion, so a caller that reached them would not hear
  // back. The batches need look-ups by code alone.
  void getVouchersWithCodePrefix(const std::optional<std::string>&, std::int32_t, std::int32_t,
                                 VouchersCompletion) override {}
  void getVouchersPage(std::int32_t, std::int32_t, const std::optional<std::string>&, std::int32_t,
                       const std::optional<std::string>&, VoucherPageCompletion) override {}
  Task getVouchersWithQuery(const std::string&, VoucherSearchCompletion) override { return nullptr; }
  void redeemVoucher(const std::shared_ptr<KVVoucher>&, VoucherCompletion) override {}
  void editRedeemedVoucher(const std::shared_ptr<KVVoucher>&, const std::optional<std::int64_t>&,
                           const std::optional<std::int64_t>&, VoucherCompletion) override {}

  // Answers the oldest look-up of the code with a redeemable voucher of that code, or fails it.
  void answer(const std::string& code, bool valid) {
    // The index creates an empty queue for a code that was not asked for; the assertion then fails
    // the test and leaves this method before front() is called on it.
    auto& waiting = pending[code];
    ASSERT_FALSE(waiting.empty()) << code;
    // The completion is taken out of the queue before it is called, because it may ask for the
    // same code again, and that would push onto the vector being read here.
    auto completion = waiting.front();
    waiting.erase(waiting.begin());
    if (!valid) {
      completion(nullptr, KVError::errorWithCode(8000, KVVoucher::doesNotExistsError()));
      return;
    }
    // The code doubles as the identifier. A voucher already stored under it is updated rather than
    // created again, so a second answer for one code does not leave two vouchers with the same
    // identifier.
    auto voucher = KVVoucher::fetchWithIdentifier(code);
    if (!voucher) {
      voucher = KVVoucher::createEntity();
      voucher->setIdentifier(code);
      voucher->setMainCode(code);
    }
    voucher->setStatus(std::string("REDEEMABLE"));
    voucher->setVoucherTypeValue(1);
    completion(voucher, std::nullopt);
  }

  // Keeps the codes of answered look-ups too, so its size counts the sends of the whole test,
  // while pending shrinks with each answer.
  std::vector<std::string> asked;
  std::map<std::string, std::vector<VoucherCompletion>> pending;
};

// delegate_ lasts for the whole test and hears each module that is opened, whereas view_ is
// replaced by openValidated and starts with an empty call list.
class ValidatedModuleTest : public RedemptionModuleTest {
 protected:
  // A stored search hit with the code; its local identifier.
  static std::string hit(const std::string& code) {
    auto search = KVVoucherSearch::createEntity();
    search->setCode(code);
    return search->getLocalIdentifier();
  }
  // A validated voucher's local identifier, through the sandbox.
  std::string validatedVoucher(const std::string& code) {
    // The real client stores the voucher as the back end describes it, and the result is its local
    // identifier, which is what the presenter takes. A code that is not found fails the
    // expectation and gives an empty string instead of dereferencing null.
    bool done = false;
    std::shared_ptr<KVVoucher> found;
    KVAPI::voucherClient()->getVoucherWithCode(code, std::nullopt, std::nullopt, [&](const auto& voucher, const auto&) {
      found = voucher;
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(found) << code;
    return found ? found->getLocalIdentifier() : std::string();
  }
  // The validated module as the redeem presenter opens it.
  std::shared_ptr<MTValidatedPresenter> openValidated(std::vector<std::string> ids) {
    auto presenter = MTValidatedPresenter::presenterWithConfiguredDependencies();
    presenter->setDelegate(delegate_);
    presenter->setVoucherIds(std::move(ids));
    // The cast gives null for a view of another class, and the expectation below reports that here
    // rather than at the first use of view_->calls.
    view_ = std::dynamic_pointer_cast<FakeValidatedView>(presenter->prepareViewForPresentation());
    EXPECT_TRUE(view_);
    return presenter;
  }
  void waitForView(const std::string& call) {
    // Looks through the whole list, so a call heard earlier ends the wait at once. Clear
    // view_->calls before waiting for the same call a second time.
    settle([&] { return std::find(view_->calls.begin(), view_->calls.end(), call) != view_->calls.end(); });
  }
  // A set, so neither the order of the shown vouchers nor a voucher shown twice can be told from
  // it.
  std::set<std::string> shownCodes() const {
    std::set<std::string> codes;
    for (const auto& voucher : view_->shown) codes.insert(voucher.mainCode().value_or(""));
    return codes;
  }
  // Reads the back end's own record, not the client's copy. A uuid that is not in the data gives
  // null, and a voucher without a redemption gives an empty object.
  Json sandboxRedemption(const std::string& uuid) {
    Json found;
    sandbox().data().read([&](const Json& data) {
      for (const auto& voucher : data["vouchers"]) {
        if (voucher["uuid"] == uuid) found = voucher.value("redemption", Json::object());
      }
    });
    return found;
  }
  // Parsing without exceptions: a body that is not JSON comes back as a discarded value.
  static Json bodyOf(const sandbox::RecordedRequest& request) { return Json::parse(request.body, nullptr, false); }

  // A data manager whose batches validate through the manual client.
  std::shared_ptr<MTValidatedDataManager> manualDataManager() {
    auto dataManager = std::make_shared<MTValidatedDataManager>();
    // The lambdas capture this copy of the pointer rather than the fixture, so they share
    // ownership of the client. Whichever controller the factory made, its sends land in the same
    // list of asked codes.
    auto client = manual_;
    dataManager->setRedemptionControllerFactory([client] {
      auto controller = std::make_shared<KVRedemptionController>();
      controller->setClientProviders([client] { return client; }, [] { return nullptr; });
      return controller;
    });
    return dataManager;
  }

  std::shared_ptr<RecordingValidatedDelegate> delegate_ = std::make_shared<RecordingValidatedDelegate>();
  std::shared_ptr<FakeValidatedView> view_;
  std::shared_ptr<ManualVoucherClient> manual_ = std::make_shared<ManualVoucherClient>();
};

TEST_F(ValidatedModuleTest, StatusOfAVoucher) {
  const double day = 86400;
  struct Case {
    const char* name;
    std::optional<std::string> status;
    bool redeemable;
    bool unfulfilled;
    // Seconds from now: -86400 lies a day in the past, and none leaves the voucher without an
    // expiration date.
    std::optional<double> expiresIn;
    long validated;
  };
  // The rows fix which fact wins. A redeemed voucher is used even when its date has passed, and an
  // unfulfilled one is a payment problem even though it is redeemable. Once the date has passed
  // the redeemable flag decides: with it the voucher keeps its value, without it it is simply
  // expired. Status texts count in either case, as "redeemed" and "ALREADY_REDEEMED" show.
  const Case cases[] = {
      {"redeemed", "redeemed", false, false, 10 * day, MTValidatedDO::kStatusUsed},
      {"already redeemed, expired", "ALREADY_REDEEMED", false, false, -day, MTValidatedDO::kStatusUsed},
      {"payment refused", "PAYMENT_REFUSED", false, false, std::nullopt, MTValidatedDO::kStatusPaymentProblem},
      {"unfulfilled", "redeemable", true, true, 10 * day, MTValidatedDO::kStatusPaymentProblem},
      {"redeemable", "redeemable", true, false, 10 * day, MTValidatedDO::kStatusValid},
      // Suspended is its own state: neither used nor redeemable.
      {"suspended, not expired", "suspended", false, false, 10 * day, MTValidatedDO::kStatusSuspended},
      {"refunded", "refunded", false, false, 10 * day, MTValidatedDO::kStatusRefunded},
      {"cancelled", "cancelled", false, false, 10 * day, MTValidatedDO::kStatusCancelled},
      {"a state the back end refused", "blocked", false, false, 10 * day, MTValidatedDO::kStatusNotRedeemable},
      {"expired, keeps its value", "redeemable", true, false, -day, MTValidatedDO::kStatusExpiredKeepsValue},
      {"expired", "expired", false, false, -day, MTValidatedDO::kStatusExpired},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto voucher = KVVoucher::createEntity();
    voucher->setVoucherTypeValue(0);
    voucher->setStatus(c.status);
    // The flag is set apart from the status text, which lets a row combine the two freely. Each
    // row has a fresh voucher, so nothing carries over from the row before.
    voucher->setRedeemableValue(c.redeemable);
    voucher->setUnfulfilledValue(c.unfulfilled);
    if (c.expiresIn) voucher->setExpirationDate(foundation::Date::now().addingTimeInterval(*c.expiresIn));
    EXPECT_EQ(MTValidatedInteractor::mt_statusForVoucher(*voucher), c.validated);
  }
}

TEST_F(ValidatedModuleTest, DisplayObjectsAndTheirTexts) {
  auto deal = KVDeal::createEntity();
  // The markup serves two checks: the display object keeps it as it is, and the formatted text has
  // it removed.
  deal->setFinePrint(std::string("<b>Deal</b> fine print"));
  auto option = KVOption::createEntity();
  option->setTitle(std::string("Pastry box"));
  option->setCurrencyCode(std::string("USD"));
  // Amounts are in hundredths of the currency, so this is 50.00 dollars, just as 999 further down
  // is 9.99.
  option->setValueAmountValue(5000);
  option->setDeal(deal);
  auto voucher = KVVoucher::createEntity();
  voucher->setMainCode(std::string("BDB-1"));
  voucher->setStatus(std::string("redeemable"));
  voucher->setRedeemableValue(true);
  voucher->setOption(option);

  auto display = MTValidatedInteractor::mt_createDisplayVoucher(voucher);
  ASSERT_TRUE(display);
  // The display object carries the local identifier, so an event the view sends for it leads back
  // to the stored voucher.
  EXPECT_EQ(display->identifier(), voucher->getLocalIdentifier());
  EXPECT_EQ(display->title(), "Pastry box");
  EXPECT_EQ(display->finePrint(), "<b>Deal</b> fine print");  // the option has none: the deal's
  EXPECT_EQ(display->amount(), 5000);
  EXPECT_EQ(display->currency(), "USD");
  auto formatted = MTValidatedPresenter::mt_formatValidatedDisplay(*display);
  EXPECT_EQ(formatted.formattedAmount(), KVCurrencyAmount::formattedCurrency("USD", 5000.0));
  // The voucher has no expiration date here, and a missing date does not count as expired: a
  // redeemable voucher reads as valid.
  EXPECT_EQ(formatted.formattedStatus(), KVLocalizedString("voucher_voucher_status_valid"));
  EXPECT_EQ(formatted.formattedCurrency(), "$");
  EXPECT_FALSE(formatted.formattedExpirationDate());  // no dates, no texts
  EXPECT_FALSE(formatted.formattedUsageDate());
  ASSERT_TRUE(formatted.formattedHTMLFinePrint());
  EXPECT_EQ(formatted.formattedHTMLFinePrint()->string(), "Deal fine print");

  // Now both the option and its deal have fine print, and the option's wins; the deal's is the
  // fallback seen above.
  option->setFinePrint(std::string("Option fine print"));
  // One instant is kept and used for both dates and for the expected texts, so the clock moving on
  // cannot make them differ. Usage is shown with its time, expiration by its day alone.
  const foundation::Date used = foundation::Date::now();
  voucher->setUsageDate(used);
  voucher->setExpirationDate(used.addingTimeInterval(86400));
  formatted = MTValidatedPresenter::mt_formatValidatedDisplay(*MTValidatedInteractor::mt_createDisplayVoucher(voucher));
  EXPECT_EQ(formatted.finePrint(), "Option fine print");
  EXPECT_EQ(formatted.formattedUsageDate(), NSDateAddon::localeDateTimeString(used));
  EXPECT_EQ(formatted.formattedExpirationDate(), NSDateAddon::localeDateString(used.addingTimeInterval(86400)));

  // The statuses are written as plain numbers, so renumbering the constants without their texts
  // would fail here. 3 and 9 share the text for a valid voucher.
  const std::pair<long, const char*> statuses[] = {
      {0, "voucher_voucher_status_used"}, {1, "voucher_voucher_voucher_expired_short"}, {2, "voucher_voucher_vireca"},
      {3, "voucher_voucher_status_valid"}, {4, "dashboard_dashboard_transactions_refunded_item"},
      {9, "voucher_voucher_status_valid"}};
  for (const auto& [status, key] : statuses) EXPECT_EQ(MTValidatedPresenter::mt_formatStatus(status), KVLocalizedString(key));
  EXPECT_FALSE(MTValidatedInteractor::mt_createDisplayVoucher(nullptr));
}

TEST_F(ValidatedModuleTest, ValidatedVouchersShowAtOnceAndSearchHitsAreValidatedFirst) {
  logInOwner();
  const std::string voucherId = validatedVoucher("BDB-1001-REDM");
  // Drops the requests made by logging in and by the look-up above, so the count of 0 below is
  // about the module alone.
  sandbox().clearRequests();
  auto presenter = openValidated({voucherId});
  presenter->eventUpdateView();
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showProgress", "hideProgress", "showValidatedVouchers 1"}));
  EXPECT_EQ(clientRequestCount(), 0u);

  // Two hits (one failing) and a voucher: the hits are validated, the voucher is left out.
  const auto first = hit("BDB-1002-REDM");
  const auto failing = hit("NOSUCH-77");
  // One search hit in the list is enough to turn the opening into a validation, and then just the
  // hits count: the voucher and the identifier of another kind are passed over.
  presenter = openValidated({first, voucherId, failing, "KVDeal:::::x-coredata://nowhere/KVDeal/p1"});
  presenter->eventUpdateView();
  waitForView("hideProgress");
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showProgress", "hideProgress", "showValidatedVouchers 1"}));
  EXPECT_EQ(shownCodes(), std::set<std::string>{"BDB-1002-REDM"});
  // Four identifiers, two look-ups: one for each hit. The failing one costs its own voucher but
  // does not spoil the other's.
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 2u);
  // Every appearance reloads.
  view_->calls.clear();
  presenter->eventUpdateView();
  waitForView("hideProgress");
  EXPECT_EQ(view_->calls.back(), "showValidatedVouchers 1");
}

TEST_F(ValidatedModuleTest, ABatchOfSeveralCodesEndsOnceWithTheValidOnes) {
  auto dataManager = manualDataManager();
  const std::vector<std::string> ids = {hit("A-1"), hit("A-2"), hit("A-3")};
  int calls = 0;
  Vouchers result;
  dataManager->validateVoucherSearchIds(ids, [&](const Vouchers& vouchers, const auto& error) {
    ++calls;
    result = vouchers;
    EXPECT_FALSE(error);
  });
  // Sent together, answered in any order.
  EXPECT_EQ(manual_->asked, (std::vector<std::string>{"A-1", "A-2", "A-3"}));
  EXPECT_EQ(dataManager->multiValidationCodes(), (std::vector<std::string>{"A-1", "A-2", "A-3"}));
  // Answered out of order on purpose: the result has to follow the answers, not the order of the
  // identifiers.
  manual_->answer("A-2", true);
  manual_->answer("A-1", true);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(dataManager->isValidatingBatch());
  // The third answer ends the batch: 2 valid and 1 failed make up the 3 codes sent. A failed code
  // counts towards the end and is not reported as an error of the batch.
  manual_->answer("A-3", false);
  ASSERT_EQ(calls, 1);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0]->mainCode(), "A-2");  // in the order the answers came
  EXPECT_EQ(result[1]->mainCode(), "A-1");
  EXPECT_EQ(dataManager->failedMultiValidations(), 1u);
  EXPECT_FALSE(dataManager->isValidatingBatch());

  // All failing: once, with nothing.
  calls = 0;
  dataManager->validateVoucherSearchIds({ids[0], ids[1]}, [&](const Vouchers& vouchers, const auto&) {
    ++calls;
    result = vouchers;
  });
  // A-1 was valid in the batch before and its voucher is still stored, yet it must not appear in
  // this result: a batch returns what its own answers gave.
  manual_->answer("A-1", false);
  manual_->answer("A-2", false);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(result.empty());
  // 2, not 3: the count starts again with each batch and does not add the failure of the one
  // before.
  EXPECT_EQ(dataManager->failedMultiValidations(), 2u);

  // Hits that are gone: nothing to validate, the batch ends at once with nothing.
  calls = 0;
  dataManager->validateVoucherSearchIds({"KVVoucherSearch:::::x-coredata://nowhere/KVVoucherSearch/p9"},
                                        [&](const Vouchers& vouchers, const auto&) {
                                          ++calls;
                                          result = vouchers;
                                        });
  // Nothing was pumped or answered in between: the completion ran before validateVoucherSearchIds
  // returned, so a caller has to be ready for it by then.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(result.empty());
}

TEST_F(ValidatedModuleTest, AnEarlierBatchIsIgnoredAndAnOutstandingOneIsNotSentAgain) {
  auto dataManager = manualDataManager();
  const std::vector<std::string> earlier = {hit("E-1"), hit("E-2")};
  const std::vector<std::string> later = {hit("L-1")};
  std::vector<std::string> heard;
  auto handler = [&](const std::string& name) {
    // The name is captured by value because the completion outlives this call of handler, while
    // the list it writes to belongs to the test.
    return [&heard, name](const Vouchers& vouchers, const auto&) {
      heard.push_back(name + " " + std::to_string(vouchers.size()));
    };
  };
  dataManager->validateVoucherSearchIds(earlier, handler("first"));
  // The same hits again while their batch is under way: nothing is sent again, the newer
  // completion hears the end.
  dataManager->validateVoucherSearchIds(earlier, handler("again"));
  EXPECT_EQ(manual_->asked, (std::vector<std::string>{"E-1", "E-2"}));
  manual_->answer("E-1", true);
  // Another batch replaces it; the earlier batch's last answer changes nothing.
  dataManager->validateVoucherSearchIds(later, handler("later"));
  // This is the second of two answers, so the replaced batch would now be complete. Neither of its
  // completions may be heard, and the voucher must not be counted into the new batch, which waits
  // for one code and would end with the wrong voucher.
  manual_->answer("E-2", true);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(dataManager->multiValidationCodes(), std::vector<std::string>{"L-1"});
  EXPECT_TRUE(dataManager->multiValidations().empty());
  manual_->answer("L-1", true);
  EXPECT_EQ(heard, std::vector<std::string>{"later 1"});

  // A finished batch may be asked for again.
  dataManager->validateVoucherSearchIds(later, handler("repeat"));
  EXPECT_EQ(manual_->asked.back(), "L-1");
  // E-1 and E-2, then L-1 twice. The repeated request for the earlier batch added nothing, while
  // the finished one was sent again.
  EXPECT_EQ(manual_->asked.size(), 4u);
  manual_->answer("L-1", false);
  EXPECT_EQ(heard, (std::vector<std::string>{"later 1", "repeat 0"}));
  EXPECT_EQ(dataManager->failedMultiValidations(), 1u);
}

TEST_F(ValidatedModuleTest, RedeemingWithBillAndTipAndWithout) {
  logInOwner();
  auto presenter = openValidated({validatedVoucher("BDB-1001-REDM"), validatedVoucher("BDB-1002-REDM")});
  const auto ids = presenter->voucherIds();
  presenter->eventRedeemVoucher(ids[0], 1500, 200);
  // Progress is up before the event returns; the answer needs the run loop, so nothing else can
  // have been heard yet.
  EXPECT_EQ(view_->calls, std::vector<std::string>{"showProgress"});
  settle([&] { return !delegate_->calls.empty(); });
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"didRedeemVoucher " + ids[0]});
  // After a success the view hides its progress and shows nothing more; the delegate is the one
  // told.
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showProgress", "hideProgress"}));
  Json body = bodyOf(sandbox().requests("POST", redemptionPath(kRedeemableUuid)).at(0));
  EXPECT_EQ(body["totalBill"], 1500);
  EXPECT_EQ(body["totalTip"], 200);
  EXPECT_EQ(body["currencyCode"], "USD");
  EXPECT_EQ(sandboxRedemption(kRedeemableUuid)["totalBill"], 1500);

  // A bill and tip of 0 stand for no amounts: the fields are left out of the body, rather than
  // sent as zeros that would be stored as totals.
  presenter->eventRedeemVoucher(ids[1], 0, 0);
  settle([&] { return delegate_->calls.size() == 2; });
  EXPECT_EQ(delegate_->calls.back(), "didRedeemVoucher " + ids[1]);
  body = bodyOf(sandbox().requests("POST", redemptionPath(kSecondUuid)).at(0));
  EXPECT_FALSE(body.contains("totalBill"));
  EXPECT_FALSE(body.contains("totalTip"));
  EXPECT_EQ(sandboxRedemption(kSecondUuid)["status"], "redeemed");
  EXPECT_TRUE(events("SHOW_409_WARNING").empty());
}

TEST_F(ValidatedModuleTest, OverlappingRedemptionsEachHearTheirOwnAnswerOnce) {
  logInOwner();
  auto dataManager = std::make_shared<MTValidatedDataManager>();
  auto first = dataManager->getVoucherWithId(validatedVoucher("BDB-1001-REDM"), nullptr);
  // Already used, so this redemption fails while the other succeeds. With different outcomes, an
  // answer given to the wrong completion shows in the names below.
  auto second = dataManager->getVoucherWithId(validatedVoucher("BDB-2001-USED"), nullptr);
  ASSERT_TRUE(first && second);
  std::vector<std::string> heard;
  auto completion = [&heard](const std::string& name) {
    return [&heard, name](const std::shared_ptr<KVVoucher>& voucher, const std::optional<foundation::DomainError>& error) {
      heard.push_back(name + " " + voucher->mainCode().value_or("") + (error ? " failed" : " redeemed"));
    };
  };
  dataManager->redeemVoucher(first, completion("first"));
  dataManager->redeemVoucher(second, completion("second"));
  // Both are out at once, so neither replaces the other, unlike batches of validations.
  EXPECT_EQ(dataManager->pendingRedemptions(), 2u);
  settle([&] { return heard.size() == 2; });
  // The back end may answer the two in either order, so the lines are sorted before they are
  // compared.
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"first BDB-1001-REDM redeemed", "second BDB-2001-USED failed"}));
  EXPECT_EQ(dataManager->pendingRedemptions(), 0u);
}

TEST_F(ValidatedModuleTest, AnEarlierRedemptionTakesTheBillAndTipOfTheFailedAttempt) {
  logInOwner();
  auto presenter = openValidated({validatedVoucher("BDB-2001-USED")});
  const std::string id = presenter->voucherIds()[0];
  presenter->eventRedeemVoucher(id, 2500, 300);
  // 514 is the failure that offers to store the bill and tip on the redemption already made. Other
  // failures to redeem come as 513, without that offer.
  waitForView("showRedeemError 514");
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showProgress", "hideProgress", "showRedeemError 514"}));
  EXPECT_EQ(events("SHOW_409_WARNING"), (std::vector<TrackedEvent>{{"REDEMPTION", "SHOW_409_WARNING", std::nullopt, 0}}));
  ASSERT_TRUE(view_->errorVoucher);
  EXPECT_EQ(view_->errorVoucher->status(), MTValidatedDO::kStatusUsed);
  ASSERT_TRUE(view_->errorVoucher->formattedUsageDate());

  const MTAbstractError error = view_->errors.back();
  auto voucher = KVVoucher::managedObjectWithLocalIdentifier(id);
  ASSERT_TRUE(voucher && voucher->usageDate());
  // The look of the title depends on the record's date and on this source: the one fills in the
  // day, the other picks the words for who redeemed it.
  EXPECT_EQ(voucher->sourceType(), "merchant-web");
  const std::string expected =
      KVLocalizedFormat("voucher_voucher_already_redeemed_with_action",
                        {NSDateAddon::localeDateString(*voucher->usageDate()), KVLocalizedString("redemption_by_merchant_web")});
  EXPECT_EQ(error.suggestedTitle(), expected);
  EXPECT_EQ(net::statusCode(*error.underlyingError()), 409);

  // Amounts typed later do not count: "continue" sends those of the failed attempt.
  voucher->setAmountSpentValue(9999);
  view_->calls.clear();
  // The first recovery option sends an edit of the existing redemption, not a second redemption,
  // which the back end would refuse again.
  ASSERT_TRUE(error.attemptRecovery(0));
  EXPECT_EQ(view_->calls, std::vector<std::string>{"showProgress"});
  settle([&] { return !delegate_->calls.empty(); });
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"didRedeemVoucher " + id});
  const auto edits = sandbox().requests("PUT", redemptionPath(kUsedUuid));
  ASSERT_EQ(edits.size(), 1u);
  // The whole body is compared, so a field too many fails as well as a wrong amount: 9999 has not
  // found its way in.
  EXPECT_EQ(bodyOf(edits[0]), (Json{{"currencyCode", "USD"}, {"totalBill", 2500}, {"totalTip", 300}}));
  EXPECT_EQ(sandboxRedemption(kUsedUuid)["totalBill"], 2500);
  EXPECT_EQ(sandboxRedemption(kUsedUuid)["totalTip"], 300);
  // Still the one warning from the refused redemption; the edit that followed adds none.
  EXPECT_EQ(events("SHOW_409_WARNING").size(), 1u);
}

TEST_F(ValidatedModuleTest, OtherFailuresAre513AndEndTheModuleWhenDismissed) {
  logInOwner();
  auto presenter = openValidated({validatedVoucher("BDB-1001-REDM")});
  const std::string id = presenter->voucherIds()[0];
  sandbox().script("POST", redemptionPath(kRedeemableUuid), sandbox::Fault::withStatus(500));
  presenter->eventRedeemVoucher(id, 1000, 0);
  waitForView("showRedeemError 513");
  EXPECT_TRUE(events("SHOW_409_WARNING").empty());
  ASSERT_TRUE(view_->errorVoucher);
  EXPECT_EQ(view_->errorVoucher->identifier(), id);
  const MTAbstractError error = view_->errors.back();
  EXPECT_FALSE(error.localizedRecoveryOptions());
  // Stands in for the merchant dismissing the message. With no recovery on offer, that ends the
  // module, and the delegate hears it as a cancelled redemption.
  error.onCancelledBlock()(error);
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"didCancelRedemption"});

  // A failed (refused) edit is 513 too.
  sandbox().script("PUT", redemptionPath(kRedeemableUuid), sandbox::Fault::withStatus(500));
  view_->calls.clear();
  presenter->eventEditRedeemedVoucher(id, 100, 10);
  waitForView("showRedeemError 513");
  EXPECT_EQ(view_->errors.size(), 2u);
  EXPECT_FALSE(view_->errorVoucher);  // the client gives no voucher back

  // An edit a gateway answered, not taken by the back end: its record says so (517, not saved), and
  // dismissing that keeps the module and its amounts for another press. Totals another device
  // stored while the look-up was on its way are 518, changed meanwhile, worded with what the record
  // holds (the stored voucher takes those, not the typed ones), "retry" offered to send the typed
  // ones over them. When the record cannot be had either, its outcome is not known (515), dismissed
  // the same way.
  struct EditCase {
    const char* name;
    sandbox::Fault fault;
    bool lookUpFails;
    bool otherDevice;  // stores 9.99 and 0.01 while the look-up is on its way
    const char* told;
    std::optional<std::string> title;
    std::optional<std::string> message;
  };
  const EditCase editCases[] = {
      {"look-up answers", sandbox::Fault::withStatus(503), false, false, "showRedeemError 517", "Not saved",
       KVLocalizedString("redemption_bill_not_saved_message")},
      {"another device meanwhile", sandbox::Fault::statusAfterHandling(504), false, true, "showRedeemError 518",
       "Changed meanwhile",
       KVLocalizedFormat("redemption_bill_changed_meanwhile_message",
                         {KVCurrencyAmount::formattedCurrency("USD", 999.0, false),
                          KVCurrencyAmount::formattedCurrency("USD", 1.0, false)})},
      {"look-up fails", sandbox::Fault::withStatus(503), true, false, "showRedeemError 515", "Result not known",
       KVError::defaultMessageForCode(KVError::kOutcomeUnknown)},
  };
  for (const auto& c : editCases) {
    SCOPED_TRACE(c.name);
    const std::string path = redemptionPath(kRedeemableUuid);
    sandbox().script("PUT", path, c.fault);
    if (c.lookUpFails) sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
    if (c.otherDevice) sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::delay(0.5));
    view_->calls.clear();
    delegate_->calls.clear();
    // The log is not cleared between the cases, so new requests are told by the count before the
    // press.
    const std::size_t requestsBefore = sandbox().requests().size();
    presenter->eventEditRedeemedVoucher(id, 100, 10);
    // Starts as true where no other device takes part, which keeps the change below from being
    // made in those cases.
    bool acted = !c.otherDevice;
    // The wait also plays the other device. With 10 requests before the press, the edit is the
    // 11th and the look-up the 12th; once there are more than 11 and the last is a GET, the totals
    // are changed, while the delay still holds the look-up's answer back. Changed any earlier,
    // they could be overwritten by the edit itself, which the back end does handle in this case.
    settle([&] {
      const auto requests = sandbox().requests();
      if (!acted && requests.size() > requestsBefore + 1 && requests.back().method == "GET") {
        sandbox().data().updateVoucher(kRedeemableUuid, [](Json&, Json& voucher) {
          voucher["redemption"]["totalBill"] = 999;
          voucher["redemption"]["totalTip"] = 1;
        });
        acted = true;
      }
      return std::find(view_->calls.begin(), view_->calls.end(), c.told) != view_->calls.end();
    });
    EXPECT_TRUE(acted);
    const MTAbstractError told = view_->errors.back();
    EXPECT_EQ(told.suggestedTitle(), c.title);
    EXPECT_EQ(told.suggestedMessage(), c.message);
    // Counts the edits of the earlier cases too, so the retry is recognised as one more than this,
    // not as the first.
    std::size_t puts = 0;
    for (const auto& request : sandbox().requests()) puts += request.method == "PUT" && request.path == path;
    if (c.otherDevice) {
      EXPECT_EQ(told.localizedRecoveryOptions(),
                std::optional<std::vector<std::string>>({KVLocalizedString("error_request_fail_retry_action")}));
      auto voucher = KVVoucher::managedObjectWithLocalIdentifier(id);
      ASSERT_TRUE(voucher);
      EXPECT_EQ(voucher->amountSpent(), std::optional<std::int64_t>(999)) << "the record's, not the typed";
      EXPECT_EQ(voucher->tipAmount(), std::optional<std::int64_t>(1));
      // "retry": the typed amounts, sent over what the record holds.
      view_->calls.clear();
      ASSERT_TRUE(told.attemptRecovery(0));
      // Waits for the progress to go as well as for the request, so the retry has ended before the
      // next case scripts faults for the same path.
      settle([&] {
        std::size_t now = 0;
        for (const auto& request : sandbox().requests()) now += request.method == "PUT" && request.path == path;
        return now == puts + 1 && std::find(view_->calls.begin(), view_->calls.end(), "hideProgress") != view_->calls.end();
      });
      const auto edits = sandbox().requests("PUT", path);
      ASSERT_FALSE(edits.empty());
      EXPECT_EQ(bodyOf(edits.back()), (Json{{"currencyCode", "USD"}, {"totalBill", 100}, {"totalTip", 10}}));
      continue;
    }
    // Unlike the 513 above, dismissing 517 or 515 tells the delegate nothing: the module stays
    // open and the merchant can press again.
    told.onCancelledBlock()(told);
    EXPECT_TRUE(delegate_->calls.empty());
  }

  // A voucher that is no longer in the store.
  view_->calls.clear();
  // The failure comes before the event returns, so there is no wait here. Progress was already
  // shown by then and has to be hidden again before the error.
  presenter->eventRedeemVoucher("KVVoucher:::::x-coredata://nowhere/KVVoucher/p404", 100, 0);
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showProgress", "hideProgress", "showRedeemError 513"}));
  view_->calls.clear();
  presenter->eventEditRedeemedVoucher("KVVoucher:::::x-coredata://nowhere/KVVoucher/p404", 100, 0);
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showProgress", "hideProgress", "showRedeemError 513"}));
}

TEST_F(ValidatedModuleTest, EMEARedemptionsNeverOfferTheEdit) {
  logInLindenhof();
  bool done = false;
  std::shared_ptr<KVVoucher> voucher;
  // Written out rather than left to validatedVoucher, because this look-up passes a second value
  // along with the code.
  KVAPI::voucherClient()->getVoucherWithCode("LH5T1W6Y", std::string("7730"), std::nullopt,
                                             [&](const auto& found, const auto&) {
                                               voucher = found;
                                               done = true;
                                             });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_TRUE(voucher);
  auto presenter = openValidated({voucher->getLocalIdentifier()});
  // Redeemed before: the status says so, which is an error, but no 514 for this back end.
  presenter->eventRedeemVoucher(presenter->voucherIds()[0], 1200, 0);
  waitForView("showRedeemError 513");
  EXPECT_EQ(view_->errors.back().underlyingError()->code(), 10000);
  EXPECT_TRUE(events("SHOW_409_WARNING").empty());
  // The edit is not offered there: it ends at once with 513.
  view_->calls.clear();
  presenter->eventEditRedeemedVoucher(presenter->voucherIds()[0], 1200, 0);
  // Compared without a wait: the refusal comes from the client's side at once, and the underlying
  // error says that the back end does not offer the edit.
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showProgress", "hideProgress", "showRedeemError 513"}));
  EXPECT_EQ(view_->errors.back().underlyingError()->code(), KVError::kNotOfferedOnThisBackEnd);
}

TEST_F(ValidatedModuleTest, AnswersAfterTheScreenIsGoneChangeNothing) {
  logInOwner();
  auto presenter = openValidated({validatedVoucher("BDB-1001-REDM")});
  const std::string id = presenter->voucherIds()[0];
  // Watches the presenter without keeping it alive.
  std::weak_ptr<MTValidatedPresenter> weakPresenter = presenter;
  // Forgets the records of logging in and of the look-up, leaving the redemption's to be found
  // below.
  performance_->clear();
  presenter->eventRedeemVoucher(id, 100, 0);
  // The redemption is still out when both references go. The presenter must be gone at once, so
  // neither the request nor its completion may hold it strongly.
  presenter.reset();
  view_.reset();  // the screen goes, and with it the module
  EXPECT_TRUE(weakPresenter.expired());
  // The request still ends (and redeems), and nobody hears of it. The back end's state changes
  // before its answer reaches the client: wait for the client's answer (the pipeline closes the
  // request's record), so that nothing is left in flight when the test ends.
  const auto answered = [&] {
    for (const auto& record : performance_->records()) {
      const bool redemption = record.method == "POST" && record.url.find(kRedeemableUuid) != std::string::npos;
      if (redemption && record.closed) return true;
    }
    return false;
  };
  ASSERT_TRUE(waitFor(answered));
  // Runs what the answer left queued on the main loop; a late call to the delegate would otherwise
  // come after the check that it heard nothing.
  foundation::RunLoop::main().drain();
  EXPECT_EQ(sandboxRedemption(kRedeemableUuid).value("status", ""), "redeemed");
  EXPECT_TRUE(performance_->pendingRecords().empty());
  EXPECT_TRUE(delegate_->calls.empty());
}

}  // namespace
