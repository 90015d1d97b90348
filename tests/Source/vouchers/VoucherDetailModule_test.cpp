/*
 * Drives the voucher detail presenter against a sandboxed back end and checks what reaches the
 * screen, the delegate, the tracking log and the crash reporter. Tests that send events log in
 * first, store a local voucher where one is needed, call build() and then fire the events. The
 * recording view logs its callbacks as words in one list, so whole sequences can be compared
 * instead of single effects. The first two tests bypass the presenter's events and call the static
 * mapping from voucher to display object and the static formatting directly.
 */
#include <gtest/gtest.h>

#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/vouchers/Detail/VoucherDetailPresenter.h"
#include "platform/services/CrashReporter.h"
#include "platform/ui/ViewController.h"
#include "tests/Source/vouchers/VouchersTestSupport.h"

using vouchers_test::L;

namespace {

// Indicators and results share one ordered list, so a test can tell that the indicator went off
// before the result arrived: a good load reads loading, loaded, update. First load and edit have
// different words because they use different callbacks.
class RecordingDetailView : public ui::ViewController, public VoucherDetailViewProtocol {
 public:
  void updateViewWithDO(const std::shared_ptr<VoucherDetailDO>& voucher) override {
    calls.push_back("update");
    // Keeps the object itself, not a snapshot, so later checks see its current fields.
    shown = voucher;
  }
  void showError(const MTAbstractError& error) override {
    calls.push_back("error");
    errors.push_back(error);
  }
  void showLoading(bool show) override { calls.push_back(show ? "loading" : "loaded"); }
  void showLoadingUpdate(bool show) override { calls.push_back(show ? "updating" : "updated"); }
  std::vector<std::string> calls;
  std::vector<MTAbstractError> errors;
  // Null until the first update, which is what the load test waits on.
  std::shared_ptr<VoucherDetailDO> shown;
};

class RecordingDelegate : public VoucherDetailDelegate {
 public:
  void eventVoucherDetailDidReturnWithVoucherUUID(const std::string& uuid, bool didChange) override {
    returns.emplace_back(uuid, didChange);
  }
  // One pair for each return, so an empty list proves that the delegate was not called.
  std::vector<std::pair<std::string, bool>> returns;
};

constexpr const char* kEthan = "5a1f0c3e-0023-4b6e-8c1a-000001000123";  // 73514417, redeemed, bill 4275 and tip 600

class VoucherDetailModuleTest : public vouchers_test::VoucherSandboxTest {
 protected:
  void SetUp() override {
    VoucherSandboxTest::SetUp();
    // The reporter is a shared instance that outlives a test. Without the reset, errors recorded
    // earlier would add to the single one that the test without a code expects.
    services::CrashReporter::shared().resetForTesting();
  }
  // Makes a fresh presenter, view and delegate; a second call within a test drops the earlier
  // three and their recordings. A missing uuid is passed on as it is, which lets a test open the
  // detail without an identifier.
  void build(const std::optional<std::string>& uuid) {
    presenter_ = VoucherDetailPresenter::presenterWithConfiguredDependencies();
    view_ = std::make_shared<RecordingDetailView>();
    delegate_ = std::make_shared<RecordingDelegate>();
    presenter_->setView(view_);
    presenter_->setVoucherUUID(uuid);
    presenter_->setDelegate(delegate_);
  }
  // Stores the voucher as the list's page stores it.
  void storeListVoucher(const std::string& uuid, const std::optional<std::string>& code) {
    // Only identifier and code are set, so the bill, tip and title seen after a load must come
    // from the back end's answer.
    auto voucher = KVVoucher::createEntity();
    voucher->setIdentifier(uuid);
    voucher->setMainCode(code);
  }
  // Edits of this one voucher sent so far in the test; a PUT for another voucher is not counted.
  std::vector<sandbox::RecordedRequest> edits() const {
    return sandbox().requests("PUT", std::string("v2/merchant_vouchers/vouchers/") + kEthan + "/redemption");
  }

  std::shared_ptr<VoucherDetailPresenter> presenter_;
  std::shared_ptr<RecordingDetailView> view_;
  std::shared_ptr<RecordingDelegate> delegate_;
};


TEST_F(VoucherDetailModuleTest, DisplayObjectByVoucherStatus) {
  // The dates all differ, so a result of 2000 can only be the refund date and a mix-up shows in
  // the number. The setter runs last and can override or clear these defaults, as the first row
  // does with the refund date.
  auto voucherWith = [](auto set) {
    auto voucher = KVVoucher::createEntity();
    voucher->setIdentifier(std::string("v"));
    voucher->setUsageDate(foundation::Date(1000));
    voucher->setRefundDate(foundation::Date(2000));
    voucher->setCancelDate(foundation::Date(3000));
    voucher->setExpirationDate(foundation::Date(4000));
    voucher->setSoldDate(foundation::Date(5000));
    voucher->setAmountSpent(std::int64_t{4275});
    voucher->setTipAmount(std::int64_t{600});
    set(*voucher);
    return voucher;
  };
  // Rows 0 to 4 set a flag; rows 5 leave the flags alone and are decided by status text or expiry.
  // Redemption goes before refund: with both flags set the status is redeemed at 1000, and the
  // refund at 2000 moves to the post-redemption pair. The expired flag is narrower than the
  // expired status: it is true only for the row that retains its value, which also stays
  // redeemable. A row with status EXPIRED shows the same text and date 4000, yet both flags are
  // false.
  const struct {
    const char* what;
    std::function<void(KVVoucher&)> set;
    std::optional<std::string> status;
    std::optional<double> date;
    std::optional<std::string> post;
    std::optional<double> postDate;
    bool bill, expired, redeemable;
  } cases[] = {
      {"0 redeemed", [](KVVoucher& v) { v.setRedeemedVoucherValue(true); v.setRefundDate(std::nullopt); },
       L("voucher_search_redeemed"), 1000, std::nullopt, std::nullopt, true, false, false},
      {"0 redeemed, refunded after", [](KVVoucher& v) { v.setRedeemedVoucherValue(true); v.setRefundedValue(true); },
       L("voucher_search_redeemed"), 1000, L("voucher_search_refunded"), 2000, true, false, false},
      {"1 refunded", [](KVVoucher& v) { v.setRefundedValue(true); }, L("voucher_search_refunded"), 2000, std::nullopt,
       std::nullopt, false, false, false},
      {"2 cancelled", [](KVVoucher& v) { v.setUnfulfilledValue(true); }, L("voucher_search_canceled"), 3000, std::nullopt,
       std::nullopt, false, false, false},
      {"3 expired keeping its value", [](KVVoucher& v) { v.setRetainsValueValue(true); }, L("voucher_search_expired"), 4000,
       std::nullopt, std::nullopt, false, true, true},
      {"4 purchased", [](KVVoucher& v) { v.setRedeemableValue(true); }, L("voucher_search_expires"), 4000, std::nullopt,
       std::nullopt, false, false, true},
      {"5 unknown status, no expiry", [](KVVoucher& v) { v.setStatus(std::string("held")); v.setExpirationDate(std::nullopt); },
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, false},
      {"5 expired, nothing kept", [](KVVoucher& v) { v.setStatus(std::string("EXPIRED")); }, L("voucher_search_expired"),
       4000, std::nullopt, std::nullopt, false, false, false},
      {"5 past its expiry", [](KVVoucher&) {}, L("voucher_search_expired"), 4000, std::nullopt, std::nullopt, false, false,
       false},
      {"5 suspended", [](KVVoucher& v) { v.setStatus(std::string("suspended")); }, L("voucher_search_suspended"),
       std::nullopt, std::nullopt, std::nullopt, false, false, false},
      {"5 payment refunded", [](KVVoucher& v) { v.setStatus(std::string("PAYMENT_REFUNDED")); },
       L("voucher_search_refunded"), 2000, std::nullopt, std::nullopt, false, false, false},
  };
  // Turns a missing date into a missing number, so the table can state dates as plain seconds or
  // nullopt.
  auto seconds = [](const std::optional<foundation::Date>& d) {
    return d ? std::optional<double>(d->timeIntervalSinceReferenceDate()) : std::nullopt;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = VoucherDetailInteractor::displayObjectFromVoucher(*voucherWith(c.set));
    EXPECT_EQ(item->status, c.status);
    EXPECT_EQ(seconds(item->statusDate), c.date);
    EXPECT_EQ(item->postRedemptionStatus, c.post);
    EXPECT_EQ(seconds(item->postRedemptionStatusDate), c.postDate);
    EXPECT_EQ(item->billSectionVisible, c.bill);
    EXPECT_EQ(item->expired, c.expired);
    EXPECT_EQ(item->redeemable, c.redeemable);
    // Bill and tip are carried over whatever the status; billSectionVisible, true for the redeemed
    // rows alone, decides about showing them.
    EXPECT_EQ(item->totalBill, 4275);
    EXPECT_EQ(item->totalTip, 600);
    EXPECT_EQ(seconds(item->purchaseDate), 5000);
    // The rows reuse the identifier v, so the entity is removed before the next one is made. The
    // checks above are EXPECT, not ASSERT, so a failing row still gets here.
    KVVoucher::deleteAll();
  }
}

TEST_F(VoucherDetailModuleTest, FormattingNamesCodeAndTheExpiredNote) {
  auto make = [](std::optional<std::string> first, std::optional<std::string> last, bool expired,
                 std::optional<std::int64_t> price) {
    // The expired argument fills both trailing flags of the display object.
    return std::make_shared<VoucherDetailDO>(std::string("73510246"), first, last, std::nullopt, std::nullopt,
                                             std::nullopt, price, std::nullopt, std::string("USD"), std::nullopt,
                                             std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                             expired, expired);
  };
  auto both = VoucherDetailPresenter::formatDO(make("Maria", "Lopez", false, 1500));
  EXPECT_EQ(both->formattedName, "Maria Lopez");
  EXPECT_EQ(both->formattedCode, "#73510246");
  EXPECT_FALSE(both->formattedExpiredTipText);
  EXPECT_FALSE(both->formattedPurchaseDate);
  // A missing first name leaves no space in front of the last name, and with neither name the
  // result is an empty string rather than a missing value.
  EXPECT_EQ(VoucherDetailPresenter::formatDO(make(std::nullopt, "Lopez", false, 1500))->formattedName, "Lopez");
  EXPECT_EQ(VoucherDetailPresenter::formatDO(make(std::nullopt, std::nullopt, false, 1500))->formattedName, "");
  auto expired = VoucherDetailPresenter::formatDO(make("A", "B", true, 1500));
  // The expected note is built from the formatted price, so the test has to stop here if there is
  // none to dereference.
  ASSERT_TRUE(expired->formattedVoucherPrice);
  EXPECT_EQ(expired->formattedExpiredTipText,
            KVFormat::format(L("voucher_search_expired_value_retained"), {*expired->formattedVoucherPrice}));
  // Runs the formatter over an object that already carries its note; the text is expected to stay
  // as it was.
  const auto again = *VoucherDetailPresenter::formatDO(expired);
  EXPECT_EQ(again.formattedExpiredTipText, expired->formattedExpiredTipText);
  // Without a price there is nothing to put into the note, so even an expired voucher gets none.
  EXPECT_FALSE(VoucherDetailPresenter::formatDO(make("A", "B", true, std::nullopt))->formattedExpiredTipText);
}

TEST_F(VoucherDetailModuleTest, LoadsRefreshesByCodeAndEditsOnce) {
  logInOwner();
  storeListVoucher(kEthan, std::string("73514417"));
  build(kEthan);
  presenter_->eventViewReady();
  // The lookup goes through the sandbox, so the test waits for an object instead of checking right
  // after the event.
  settle([&] { return view_->shown != nullptr; });
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"loading", "loaded", "update"}));
  const auto lookups = sandbox().requests("GET", "v2/merchant_vouchers");
  ASSERT_EQ(lookups.size(), 1u);
  // The lookup uses the code stored locally, not the identifier given to the presenter.
  EXPECT_EQ(lookups[0].queryValue("redemption_code"), "73514417");
  EXPECT_EQ(view_->shown->totalBill, 4275);
  EXPECT_EQ(view_->shown->totalTip, 600);
  EXPECT_TRUE(view_->shown->billSectionVisible);
  EXPECT_EQ(view_->shown->optionTitle, "Pastry box for four");
  EXPECT_TRUE(view_->shown->formattedVoucherPrice);

  // The load left three entries. The wait below counts to three and would be over at once if they
  // stayed.
  view_->calls.clear();
  // The bill repeats 4275 and only the tip moves, from 600 to 900, which is why the tracking line
  // expected below names the tip.
  presenter_->eventUpdateBillTotal(4275, 900);
  settle([&] { return view_->calls.size() >= 3; });
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"updating", "updated", "update"}));
  ASSERT_EQ(edits().size(), 1u);
  EXPECT_NE(edits()[0].body.find("\"totalTip\":900"), std::string::npos) << edits()[0].body;
  EXPECT_EQ(view_->shown->totalTip, 900);
  EXPECT_EQ(std::count(tracking_->lines.begin(), tracking_->lines.end(),
                       "GA REDEMPTION_HISTORY/UPDATE_REDEMPTION_SEND/UPDATE_TOTAL_TIP/-"),
            1);

  // A failed edit (refused) after a good one still reports the change on return.
  sandbox().script("PUT", std::string("v2/merchant_vouchers/vouchers/") + kEthan + "/redemption",
                   sandbox::Fault::withStatus(500));
  view_->calls.clear();
  presenter_->eventUpdateBillTotal(100, 0);
  settle([&] { return view_->calls.size() >= 3; });
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"updating", "updated", "error"}));
  EXPECT_EQ(view_->errors.back().code(), 0);
  EXPECT_EQ(view_->errors.back().suggestedTitle(), L("general_error_general_error"));
  // The 500 just received does not turn the flag back to false: the earlier edit did change the
  // voucher.
  presenter_->eventViewDidReturn();
  EXPECT_EQ(delegate_->returns, (std::vector<std::pair<std::string, bool>>{{kEthan, true}}));
}

TEST_F(VoucherDetailModuleTest, AVoucherWithoutCodeFailsWithOneRemoteLogLine) {
  logInOwner();
  storeListVoucher("no-code", std::nullopt);
  build(std::string("no-code"));
  presenter_->eventViewReady();
  // No lookup can go out without a code, so draining the main run loop is enough for the error to
  // arrive.
  foundation::RunLoop::main().drain();
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"loading", "loaded", "error"}));
  ASSERT_EQ(view_->errors.size(), 1u);
  // The screen gets a wrapper error and the specific cause sits one level down; ASSERT guards the
  // dereference that follows.
  ASSERT_TRUE(view_->errors[0].underlyingError());
  EXPECT_EQ(view_->errors[0].underlyingError()->code(), 15001);
  EXPECT_EQ(services::CrashReporter::shared().recordedErrors().size(), 1u);
  EXPECT_TRUE(sandbox().requests().size() <= 1u) << "only the login's token request";
  // The return is reported after a failed load too, with false because no edit went through.
  presenter_->eventViewDidReturn();
  EXPECT_EQ(delegate_->returns, (std::vector<std::pair<std::string, bool>>{{"no-code", false}}));
}

TEST_F(VoucherDetailModuleTest, UnknownVoucherAndMissingIdentifier) {
  logInOwner();
  build(std::string("not-stored"));
  presenter_->eventViewReady();
  // There is no run loop turn between event and check, so the whole sequence has to happen inside
  // the call.
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"loading", "loaded", "error"})) << "answered before returning";
  // The interactor wraps what the data manager reports: the generic error without a cause.
  ASSERT_TRUE(view_->errors[0].underlyingError());
  EXPECT_EQ(view_->errors[0].underlyingError()->domain(), VoucherDetailError::defaultDomain());
  EXPECT_FALSE(view_->errors[0].underlyingError()->underlyingError());
  presenter_->eventUpdateBillTotal(0, 0);
  EXPECT_EQ(view_->calls.back(), "error");

  // Replaces the module built above, so the recordings start empty. With no identifier the load,
  // the edit and the return are dropped without a callback, not even a loading one.
  build(std::nullopt);
  presenter_->eventViewReady();
  presenter_->eventUpdateBillTotal(100, 0);
  presenter_->eventViewDidReturn();
  EXPECT_TRUE(view_->calls.empty());
  EXPECT_TRUE(delegate_->returns.empty());
  auto shown = std::make_shared<VoucherDetailDO>(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, false, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, false, false);
  // Works without an identifier because the object comes with the call. The second call leaves the
  // fine print expanded, so this is no toggle, and each call sends an update.
  presenter_->eventExpandFinePrint(shown);
  presenter_->eventExpandFinePrint(shown);
  EXPECT_TRUE(shown->finePrintExpanded);
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"update", "update"}));
}

TEST_F(VoucherDetailModuleTest, EMEACompletesTheEditAtOnceWithAnError) {
  logInLindenhof();
  // A code is stored, so the error expected below cannot stem from a missing one.
  storeListVoucher(kEthan, std::string("73514417"));
  build(kEthan);
  presenter_->eventUpdateBillTotal(100, 0);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"updating", "updated", "error"}));
}

}  // namespace
