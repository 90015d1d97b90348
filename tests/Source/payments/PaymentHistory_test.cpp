/*
 * Drives the payment history presenter against the sandbox back end, with a recording view
 * standing in for the list screen. Opening the presenter requests page 1; a test then settles,
 * which waits until no request is under way, and compares the recorded view calls, the requests
 * the sandbox heard, the rows and the tracked events. Answers scripted before a request stand in
 * for failures and unusual pages. The tests cover formatting, paging and where it ends, errors
 * with their retry, and selection through a delegate.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/payments/History/MTPaymentHistoryError.h"
#include "Source/payments/History/MTPaymentHistoryPresenter.h"
#include "Source/payments/History/MTPaymentHistoryViewProtocol.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/ui/ViewController.h"
#include "tests/Source/payments/PaymentsTestSupport.h"

namespace {

using namespace payments_test;
using foundation::Json;

// The list screen as the presenter sees it, writing its calls down; a refresh does what the
// real screen does.
class RecordingHistoryView : public ui::ViewController, public MTPaymentHistoryViewProtocol {
 public:
  // Only the flags that are set add a word, in a fixed order, so a remote, changed reload reads
  // "reload remote changed" and one with no flags reads just "reload". The content key is not
  // recorded.
  void reloadContent(const std::string&, bool remote, bool changed, bool pending) override {
    calls.push_back(std::string("reload") + (remote ? " remote" : "") + (changed ? " changed" : "") +
                    (pending ? " pending" : ""));
  }
  void showError(const MTAbstractError& error, const std::string&) override {
    // Kept as a copy, so a test can still run the error's recovery after this call has returned.
    errors.push_back(error);
    calls.push_back("error " + std::to_string(error.code()));
  }
  void showPagingIndicator(bool show, unsigned long page, const std::string&) override {
    calls.push_back(std::string(show ? "show " : "hide ") + std::to_string(page));
  }
  void refreshData() override {
    // Does nothing once the presenter is gone. The weak reference also keeps the view from owning
    // the presenter.
    if (auto owner = presenter.lock()) owner->eventResetData(true, std::nullopt);
  }
  std::weak_ptr<MTPaymentHistoryPresenter> presenter;
  std::vector<std::string> calls;
  std::vector<MTAbstractError> errors;
};

class RecordingDelegate : public MTPaymentHistoryDelegateProtocol {
 public:
  void didSelectPaymentWithIdentifier(const std::optional<std::string>& identifier) override {
    // A selection without an identifier is written down as "(none)", which lets a test tell it
    // from no call at all.
    chosen.push_back(identifier.value_or("(none)"));
  }
  std::vector<std::string> chosen;
};

class PaymentHistoryTest : public PaymentsSandboxTest {
 protected:
  void open() {
    presenter_ = MTPaymentHistoryPresenter::presenterWithConfiguredDependencies();
    view_ = std::make_shared<RecordingHistoryView>();
    // The view gets its presenter before the presenter gets the view, so a refresh asked for
    // during the set-up already has somewhere to go.
    view_->presenter = presenter_;
    presenter_->configureDependenciesForView(view_);
    bool shown = false;
    presenter_->preparePresenterWithViewPresentationBlock([&] { shown = true; });
    // Checked without waiting: the presentation block has to run before the prepare call returns,
    // not when the first page arrives.
    EXPECT_TRUE(shown);
  }
  // Waits for the page requests under way.
  void settle() {
    // Both signs of a running request must clear, the presenter's pending requests and its
    // per-content flag. The drain after it runs what is still queued on the main loop. A timeout
    // fails the test but returns only from this helper, so the caller goes on.
    ASSERT_TRUE(waitFor([&] { return !presenter_->hasPendingRequests() && !requesting(); }));
    foundation::RunLoop::main().drain();
  }
  bool requesting() const {
    // The flags are kept per content key, and a key with no entry counts as not requesting.
    auto it = presenter_->isRequestingContent().find("default");
    return it != presenter_->isRequestingContent().end() && it->second;
  }
  long rows() { return presenter_->numberOfObjectsInSection(0, std::nullopt); }
  std::shared_ptr<MTPaymentHistoryEntryDO> row(long index) {
    auto object = presenter_->objectAtIndex(index, 0, std::nullopt);
    // The pointer form of the cast gives null for an empty or differently typed object instead of
    // throwing, which is how a row past the end becomes a null entry.
    auto* entry = std::any_cast<std::shared_ptr<MTPaymentHistoryEntryDO>>(&object);
    return entry ? *entry : nullptr;
  }
  bool endReached() const {
    auto it = presenter_->cannotRequestMoreContent().find("default");
    return it != presenter_->cannotRequestMoreContent().end() && it->second;
  }
  std::vector<std::string> pagesRequested() const {
    std::vector<std::string> pages;
    // Pages are listed in the order the back end heard them, repeats included, so a retry shows up
    // as a second "1" or "2". A request without a page adds an empty string.
    for (const auto& request : sandbox().requests("GET", paymentsPath())) pages.push_back(request.queryValue("page").value_or(""));
    return pages;
  }
  // Builds an answer in the back end's shape from pairs of identifier and status; the id and the
  // amount are the same for each payment because only the status decides what these tests look at.
  static Json page(const std::vector<std::pair<std::string, std::string>>& payments) {
    Json list = Json::array();
    for (const auto& [uuid, status] : payments) {
      list.push_back({{"uuid", uuid}, {"id", 1}, {"status", status}, {"amount", {{"amount", 100}, {"currencyCode", "USD"}}}});
    }
    return {{"payments", list}};
  }

  std::shared_ptr<MTPaymentHistoryPresenter> presenter_;
  std::shared_ptr<RecordingHistoryView> view_;
};

TEST_F(PaymentHistoryTest, FirstPageShowsTheDemoPaymentsFormatted) {
  logInOwner();
  open();
  settle();
  EXPECT_EQ(presenter_->displayedContentKeys(), std::vector<std::string>{"default"});
  const auto requests = sandbox().requests("GET", paymentsPath());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].queryValue("page"), "1");
  EXPECT_EQ(requests[0].queryValue("per_page"), "25");
  // The order matters: an empty reload at opening, then the indicator around the request, hidden
  // only after the new rows have been reported.
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"reload", "show 1", "reload remote changed", "hide 1"}));
  ASSERT_EQ(rows(), 9);
  const auto first = row(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->identifier(), kNotStarted);
  EXPECT_EQ(first->cellReuseIdentifier(), "ruid_paymentCell");
  EXPECT_EQ(first->formattedAmount(), usd(96400));
  EXPECT_EQ(first->formattedCheckDate(), NSDateAddon::localeDateString(*first->checkDate()));
  EXPECT_EQ(first->formattedCheckNum(), "100251");
  // Nine rows end at index 8, so index 9 must give no entry rather than fail.
  EXPECT_FALSE(row(9));
  EXPECT_TRUE(paymentEvents().empty()) << "no SEE_MORE for page 1";
}

// US EFT payments lose their leading letters and zeros; nothing else changes.
TEST_F(PaymentHistoryTest, CheckNumberTable) {
  struct Case {
    const char* checkNumber;
    bool eft;
    bool us;
    const char* shown;
  };
  // Beyond letters and zeros, a dash ends the number: "12-34" keeps "12", and "-12" has nothing
  // before the dash and becomes empty. "EFT0000" is also empty, since no digit but zeros follows
  // the letters. "--" appears only when the number was empty to begin with, in either region and
  // with or without EFT.
  const Case cases[] = {
      {"EFT000123", true, true, "123"}, {"eft0045", true, true, "45"},  {"00012", true, true, "12"},
      {"12-34", true, true, "12"},      {"EFT", true, true, ""},        {"-12", true, true, ""},
      {"EFT0000", true, true, ""},      {"EFT0000", false, true, "EFT0000"}, {"EFT0000", true, false, "EFT0000"},
      {"", true, true, "--"},           {"", false, false, "--"},
  };
  for (bool us : {true, false}) {
    if (us) {
      logInOwner();
    } else {
      logInLindenhof();
    }
    // A new presenter is opened after each login, and the assertion below confirms that it works
    // with the region the cases are meant for.
    open();
    settle();
    ASSERT_EQ(presenter_->interactor()->isUSAPI(), us);
    for (const auto& c : cases) {
      if (c.us != us) continue;
      SCOPED_TRACE(std::string(c.checkNumber) + (c.eft ? " EFT" : "") + (us ? " US" : " EMEA"));
      MTPaymentHistoryEntryDO entry("p", 1, "USD", std::nullopt, std::string(c.checkNumber), "cleared", true, c.eft, 0,
                                    std::nullopt, std::nullopt);
      EXPECT_EQ(presenter_->mt_formattedCheckNumberForPayment(entry), c.shown);
    }
  }
}

TEST_F(PaymentHistoryTest, FilteredOutPageKeepsPagingAndAnEmptyPageEndsIt) {
  logInOwner();
  // Page 1: a full page of payments in states the list does not show.
  std::vector<std::pair<std::string, std::string>> hidden;
  // As many payments as a page can hold, so the page counts as full although none of them becomes
  // a row.
  for (int i = 0; i < MTPaymentHistoryInteractor::kPageSize; ++i) {
    hidden.emplace_back("x-" + std::to_string(i), i % 2 == 0 ? "on_hold" : "pending_review");
  }
  sandbox().script("GET", paymentsPath(), sandbox::Fault::withStatus(200, page(hidden).dump()));
  open();
  settle();
  EXPECT_EQ(rows(), 0);
  // No visible rows must not be taken for the end of the list, or payments on later pages could
  // never be reached.
  EXPECT_FALSE(endReached());
  // The screen asks again (its last row): page 2, the demo data's second page, is empty.
  EXPECT_TRUE(presenter_->eventNeedsMoreData(false, std::nullopt));
  settle();
  EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(endReached());
  // The event carries the number of the page asked for; page 1 added none.
  EXPECT_EQ(paymentEvents(), (std::vector<TrackedEvent>{{"PAYMENTS", "SEE_MORE", std::nullopt, 2}}));
  // At the end nothing more is asked for, until forced (the error's retry).
  EXPECT_FALSE(presenter_->eventNeedsMoreData(false, std::nullopt));
  EXPECT_EQ(pagesRequested().size(), 2u);
  presenter_->eventRequestPayments();
  settle();
  // The forced request asks for page 2 again and not page 3, because an empty page does not move
  // the paging on.
  EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "2", "2"}));
}

TEST_F(PaymentHistoryTest, FailedRefreshKeepsTheRowsAndItsRetryReplacesThem) {
  logInOwner();
  open();
  settle();
  ASSERT_EQ(rows(), 9);
  sandbox().script("GET", paymentsPath(), sandbox::Fault::withStatus(503));
  presenter_->eventRefreshView();
  settle();
  EXPECT_EQ(rows(), 9) << "a failed refresh keeps what is on screen";
  ASSERT_EQ(view_->errors.size(), 1u);
  // This refers into the view's list and stays valid only while no further error is recorded; the
  // test does not use it after the retry.
  const auto& error = view_->errors[0];
  EXPECT_EQ(error.code(), MTPaymentHistoryError::kPaymentsListingErrorCode);
  EXPECT_EQ(error.domain(), MTPaymentHistoryError::defaultDomain());
  EXPECT_TRUE(error.underlyingError());
  // The single option is the retry, which makes it index 0 in the recovery call below.
  EXPECT_EQ(error.localizedRecoveryOptions(), std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")});
  EXPECT_EQ(error.suggestedCancelButtonTitle(), KVLocalizedString("general_general_dismiss"));
  EXPECT_TRUE(endReached());
  // Retry: page 1 again, which replaces the rows instead of adding to them.
  EXPECT_TRUE(error.attemptRecovery(0));
  settle();
  // One request each for the opening, the failed refresh and the retry. Had the retry added its
  // payments, there would be 18 rows instead of 9.
  EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(rows(), 9);
  EXPECT_FALSE(presenter_->interactor() == nullptr);
}

TEST_F(PaymentHistoryTest, LaterPagesCountSeeMoreEvenWhenTheyFail) {
  logInOwner();
  open();
  settle();
  sandbox().script("GET", paymentsPath(), sandbox::Fault::withStatus(500));
  // Asked for although the nine payments were a short page (as a retry does).
  presenter_->eventNeedsMoreData(true, std::nullopt);
  settle();
  // Counted although the answer was a 500: the event records the asking, not the success.
  EXPECT_EQ(paymentEvents(), (std::vector<TrackedEvent>{{"PAYMENTS", "SEE_MORE", std::nullopt, 2}}));
  EXPECT_EQ(rows(), 9);
  ASSERT_EQ(view_->errors.size(), 1u);
  presenter_->interactor()->requestPage(3, "default", nullptr);  // no completion: nothing is reported
  // The third request follows page 1 and the failed page 2. Waiting for it and draining the loop
  // gives a wrongly sent event time to show up before the count is checked.
  EXPECT_TRUE(waitFor([&] { return requestCount(paymentsPath()) == 3; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(paymentEvents().size(), 1u);
}

TEST_F(PaymentHistoryTest, WithADelegateASelectionNeverPushes) {
  logInOwner();
  open();
  settle();
  auto delegate = std::make_shared<RecordingDelegate>();
  presenter_->setDelegate(delegate);
  presenter_->eventShowPaymentDetails(std::string(kCleared));
  // A selection without an identifier still reaches the delegate, which has to cope with it.
  presenter_->eventShowPaymentDetails(std::nullopt);
  EXPECT_EQ(delegate->chosen, (std::vector<std::string>{kCleared, "(none)"}));
  // With the delegate in charge the presenter itself opens nothing, neither as a presented screen
  // nor on a navigation stack.
  EXPECT_FALSE(view_->presentedViewController());
  EXPECT_FALSE(view_->navigationController());
}

}  // namespace
