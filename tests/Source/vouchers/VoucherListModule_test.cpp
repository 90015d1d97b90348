/*
 * Exercises the voucher list presenter against the sandboxed back end: paging, search, filters,
 * deal scope, failed refreshes and the content of rows. Most tests log in, call build() and then
 * open(), which fires the ready event and waits for the first page; later events are followed by a
 * wait until the current content key has no request running. Recorded requests accumulate through
 * a test, so checks compare counts before and after or index them in sending order. The last two
 * tests need neither login nor presenter and call the static mapping and formatting functions.
 */
#include <gtest/gtest.h>

#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/vouchers/Filter/FilterCriteria.h"
#include "Source/vouchers/List/VoucherListPresenter.h"
#include "platform/ui/ViewController.h"
#include "tests/Source/vouchers/VouchersTestSupport.h"

using vouchers_test::L;

namespace {

using V = FilterOptionsValue;
using A = FilterAttributeName;

// The list's screen as the presenter sees it, writing down what it is told.
class RecordingListView : public ui::ViewController, public VoucherListViewProtocol {
 public:
  // Only counted; tests read the rows from the presenter.
  void reloadContent(const std::string&, bool, bool, bool) override { ++reloads; }
  // Both overloads feed one list, so a test can count errors whichever way they came.
  void showError(const MTAbstractError& error, const std::string&) override { errors.push_back(error); }
  void showError(const MTAbstractError& error) override { errors.push_back(error); }
  void showFilterSummary(bool show, const std::optional<VoucherListSummaryDO>& summary) override {
    // A hidden summary is stored as an empty entry even if one was passed along. The length of the
    // list thus counts the calls, and each entry tells whether something was shown.
    summaries.push_back(show ? summary : std::nullopt);
  }
  int reloads = 0;
  std::vector<MTAbstractError> errors;
  std::vector<std::optional<VoucherListSummaryDO>> summaries;
};

class VoucherListModuleTest : public vouchers_test::VoucherSandboxTest {
 protected:
  // The module is built after the login, as the application builds it.
  void build() {
    presenter_ = VoucherListPresenter::presenterWithConfiguredDependencies();
    view_ = std::make_shared<RecordingListView>();
    presenter_->setView(view_);
  }

  // Null if the presenter's interactor is of another type.
  std::shared_ptr<VoucherListInteractor> interactor() const {
    return std::dynamic_pointer_cast<VoucherListInteractor>(presenter_->interactor());
  }
  // Requests are tracked by content key, and a key may have no entry yet; count() goes first
  // because at() throws for a missing key. Only the current key is looked at, so once a deal is
  // set, a request under the default key no longer matters here.
  bool idle() const { return !presenter_->isRequestingContent().count(presenter_->contentKey()) ||
                             !presenter_->isRequestingContent().at(presenter_->contentKey()); }
  // Opens the list and waits for its first page.
  void open() {
    // Needs build() first, since presenter_ is null until then.
    presenter_->eventViewReady();
    settle([&] { return idle(); });
  }
  long rows() { return presenter_->numberOfObjectsInSection(0, std::nullopt); }
  // The presenter hands out a std::any. The pointer form of any_cast gives null on a type
  // mismatch, where the reference form would throw, so row() answers null for anything but a list
  // item.
  std::shared_ptr<VoucherListItemDO> row(long index) {
    auto object = presenter_->objectAtIndex(index, 0, std::nullopt);
    auto* item = std::any_cast<std::shared_ptr<VoucherListItemDO>>(&object);
    return item ? *item : nullptr;
  }
  // Oldest request first, returned by value. Callers that keep an entry copy it, because a
  // reference into the temporary vector would dangle after the statement.
  std::vector<sandbox::RecordedRequest> pages() const { return sandbox().requests("GET", "v2/merchant_vouchers"); }

  std::shared_ptr<VoucherListPresenter> presenter_;
  std::shared_ptr<RecordingListView> view_;
};


TEST_F(VoucherListModuleTest, OpensWithTheDefaultCriteriaAndPagesToTheEnd) {
  logInOwner();
  build();
  open();
  ASSERT_EQ(pages().size(), 1u);
  const auto first = pages().front();
  EXPECT_EQ(first.queryValue("page"), "1");
  EXPECT_EQ(first.queryValue("per_page"), "25");
  // Read with the plural accessor because the parameter carries two values.
  EXPECT_EQ(first.queryValues("fulfillment_status"), (std::vector<std::string>{"fulfilled", "reversed"}));
  EXPECT_EQ(first.queryValue("deal_status"), "all");
  EXPECT_FALSE(first.queryValue("redemption_code"));
  EXPECT_EQ(presenter_->contentKey(), "defaultVoucherListContentKey");
  EXPECT_TRUE(view_->summaries.empty()) << "the first load is no reset";
  EXPECT_EQ(rows(), 25);
  // Newest sale first, as the back end orders them.
  EXPECT_EQ(row(0)->mainCode, "BDB-1001-REDM");

  // The view asks for more when the last row shows; a short page, then an empty one ends it.
  presenter_->eventNeedsMoreData(false, std::nullopt);
  settle([&] { return idle(); });
  const long total = rows();
  EXPECT_GT(total, 25);
  // The short second page does not end the list by itself: a third request still goes out, adds no
  // rows, and that empty answer is what stops the paging.
  presenter_->eventNeedsMoreData(false, std::nullopt);
  settle([&] { return idle(); });
  EXPECT_EQ(rows(), total);
  const auto afterEnd = pages().size();
  EXPECT_EQ(afterEnd, 3u);
  EXPECT_EQ(pages()[2].queryValue("page"), "3");
  // False means that nothing was started, which the unchanged request count below confirms.
  EXPECT_FALSE(presenter_->eventNeedsMoreData(false, std::nullopt));
  EXPECT_EQ(pages().size(), afterEnd);
  EXPECT_EQ(pages()[1].queryValue("page"), "2");
  // Further pages are reported with their number, the first is not.
  EXPECT_EQ(std::count(tracking_->lines.begin(), tracking_->lines.end(), "GA REDEMPTION_HISTORY/SEE_MORE/-/2"), 1);
  EXPECT_EQ(std::count(tracking_->lines.begin(), tracking_->lines.end(), "GA REDEMPTION_HISTORY/SEE_MORE/-/1"), 0);
}

TEST_F(VoucherListModuleTest, OpenedFromADealListsThatDealUnderItsKey) {
  logInOwner();
  build();
  const std::string deal = "a1f4c2d0-5b7e-4c11-9d3a-000000000105";
  // Set before the list opens, so that the first request already carries it. The one call changes
  // the content key and also passes the deal on to the interactor.
  presenter_->setDealUUID(deal);
  EXPECT_EQ(presenter_->contentKey(), deal);
  EXPECT_EQ(interactor()->dealUUID(), deal);
  open();
  ASSERT_EQ(pages().size(), 1u);
  EXPECT_EQ(pages().front().queryValue("deal_ids"), deal);
  // The deal takes the place of deal_status, which the list without a deal sends as "all".
  EXPECT_FALSE(pages().front().queryValue("deal_status"));
  EXPECT_EQ(rows(), 4);
  // Clearing the deal brings the default key back.
  presenter_->setDealUUID(std::nullopt);
  EXPECT_EQ(presenter_->contentKey(), "defaultVoucherListContentKey");
}

TEST_F(VoucherListModuleTest, SearchCodesAreCheckedHoweverTheyArrive) {
  logInOwner();
  build();
  open();
  // A valid code consists of digits alone, and five are enough: 7351 is too short, 7351a has five
  // characters but only four digits, and 73 510 fails on its space. A missing code counts as
  // invalid, not as an empty search.
  const struct {
    const char* what;
    std::optional<std::string> code;
    bool valid;
  } cases[] = {{"four digits", "7351", false},
               {"a letter among five", "7351a", false},
               {"no code", std::nullopt, false},
               {"five digits", "73510", true},
               {"digits with a space", "73 510", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view_->errors.clear();
    EXPECT_EQ(presenter_->eventIsSearchCodeValid(c.code), c.valid);
    // ASSERT rather than EXPECT, because the checks below index into the list.
    ASSERT_EQ(view_->errors.size(), c.valid ? 0u : 1u);
    if (!c.valid) {
      // Code 1 sets rejected input apart from a failed request, which arrives with code 0 in the
      // refresh test. No recovery attempter is attached, so the screen has no retry to offer for a
      // code that would fail again.
      EXPECT_EQ(view_->errors[0].code(), 1);
      EXPECT_EQ(view_->errors[0].suggestedTitle(), L("voucher_voucher_error_short"));
      EXPECT_FALSE(view_->errors[0].recoveryAttempter());
    }
  }
  // A code handed over without the check (editing ended another way) does not reach the query.
  const auto before = pages().size();
  view_->errors.clear();
  // Pasted into the query as it stands, this text would add a second parameter. The search event
  // checks the code itself, so no request leaves and one error is shown.
  presenter_->eventSearchCode(std::string("12ab&merchant_ids=1"));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(pages().size(), before);
  EXPECT_EQ(view_->errors.size(), 1u);
}

TEST_F(VoucherListModuleTest, SummariesForOneAndSeveralVouchers) {
  logInOwner();
  build();
  open();
  presenter_->eventSearchCode(std::string("73510246"));
  settle([&] { return idle(); });
  ASSERT_EQ(view_->summaries.size(), 1u);
  ASSERT_TRUE(view_->summaries[0]);
  EXPECT_EQ(view_->summaries[0]->totalValue, 1);
  // One hit uses a fixed text without a number. The other counts, zero included, are put into the
  // plural text.
  EXPECT_EQ(view_->summaries[0]->totalString, L("voucher_search_result"));
  EXPECT_EQ(view_->summaries[0]->currentFilter, "73510246");
  EXPECT_EQ(view_->summaries[0]->searchCode, "73510246");
  EXPECT_EQ(view_->summaries[0]->searchActive, true);
  EXPECT_EQ(view_->summaries[0]->filterActive, false);
  // The code is sent with a trailing star and so matches as a prefix: the full 73510246 finds one
  // voucher, while 73510 further down finds two.
  EXPECT_EQ(pages().back().queryValue("redemption_code"), "73510246*");
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(row(0)->formattedName, "H. Fischer");

  presenter_->eventSearchCode(std::string("73510"));
  settle([&] { return idle(); });
  ASSERT_EQ(view_->summaries.size(), 2u);
  EXPECT_EQ(view_->summaries[1]->totalValue, 2);
  EXPECT_EQ(view_->summaries[1]->totalString, KVFormat::format(L("voucher_search_results"), {std::string("2")}));

  // An answer without matches still yields a summary, and the two rows of the search before it are
  // gone.
  presenter_->eventSearchCode(std::string("99999"));
  settle([&] { return idle(); });
  EXPECT_EQ(view_->summaries[2]->totalValue, 0);
  EXPECT_EQ(view_->summaries[2]->totalString, KVFormat::format(L("voucher_search_results"), {std::string("0")}));
  EXPECT_EQ(rows(), 0);
  // The search was reported without its code.
  EXPECT_EQ(std::count(tracking_->lines.begin(), tracking_->lines.end(), "GA REDEMPTION_HISTORY/SEARCH_SEND/-/-"), 3);
  EXPECT_EQ(std::count(tracking_->lines.begin(), tracking_->lines.end(), "SX voucher_list/code_searched {}"), 3);
}

TEST_F(VoucherListModuleTest, EachRestartSendsExactlyOneFirstPage) {
  logInOwner();
  build();
  open();
  // A step with requests set must send one page request and one summary call; summaryShown tells
  // whether that call shows a summary or hides it. For a step without a request summaryShown is
  // not read.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool requests;
    bool summaryShown;
  };
  // Starts from the default criteria without a preselected deal and narrows only the voucher
  // status, so redemption_status is the parameter to look for in the query.
  auto applied = FilterCriteria::vouchersDefaultFilterCriteriaWithPreselectedDealId(std::nullopt);
  applied->setValue(FilterAttributeValue::filter(V::voucherStatusRedeemed), A::voucherStatus);
  // The order matters, because each step starts from the state the one before it left. The filter
  // applied first is still in force when the changed detail and the refresh reload the list, so a
  // summary is shown for both. Resetting everything comes last and hides the summary, which is
  // recorded as an empty entry.
  const Step steps[] = {
      {"apply a filter", [&] { presenter_->onApplyFilterCriteria(applied); }, true, true},
      {"return from an unchanged detail", [&] { presenter_->eventVoucherDetailDidReturnWithVoucherUUID("x", false); },
       false, false},
      {"return from a changed detail", [&] { presenter_->eventVoucherDetailDidReturnWithVoucherUUID("x", true); }, true,
       true},
      {"pull to refresh", [&] { presenter_->eventResetData(true, std::nullopt); }, true, true},
      {"search", [&] { presenter_->eventSearchCode(std::string("84120")); }, true, true},
      {"reset the search", [&] { presenter_->eventResetSearch(); }, true, true},
      {"reset everything", [&] { presenter_->eventResetAllFilters(); }, true, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const auto before = pages().size();
    view_->summaries.clear();
    step.act();
    settle([&] { return idle(); });
    // A restart that sent its first page twice would show up here as two more requests instead of
    // one.
    ASSERT_EQ(pages().size(), before + (step.requests ? 1 : 0));
    if (!step.requests) {
      EXPECT_TRUE(view_->summaries.empty());
      continue;
    }
    // A restart begins again at page 1, whatever had been loaded before.
    EXPECT_EQ(pages().back().queryValue("page"), "1");
    ASSERT_EQ(view_->summaries.size(), 1u);
    EXPECT_EQ(view_->summaries[0].has_value(), step.summaryShown);
  }
  // The applied filter reached the query; after reset everything the defaults are back.
  EXPECT_EQ(pages()[1].queryValue("redemption_status"), "redeemed");
  EXPECT_FALSE(pages().back().queryValue("redemption_status"));
  EXPECT_FALSE(pages().back().queryValue("redemption_code"));
  // After the full reset the interactor holds no criteria object at all, rather than one filled
  // with defaults.
  EXPECT_FALSE(interactor()->filterCriteria());
  EXPECT_EQ(std::count(tracking_->lines.begin(), tracking_->lines.end(), "GA REDEMPTION_HISTORY/FILTER_APPLIED/STATUS/-"), 1);
}

TEST_F(VoucherListModuleTest, AFailedRefreshKeepsTheRowsAndRetriesThePage) {
  logInOwner();
  build();
  open();
  ASSERT_EQ(rows(), 25);
  // Scripted after open(), so the first page succeeds and the refresh is what meets the 503.
  sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
  presenter_->eventResetData(true, std::nullopt);
  settle([&] { return idle(); });
  ASSERT_EQ(view_->errors.size(), 1u);
  EXPECT_EQ(view_->errors[0].code(), 0);
  EXPECT_EQ(rows(), 25) << "the rows shown stay";
  // The summary is held back when the page fails; it arrives with the successful retry below.
  EXPECT_TRUE(view_->summaries.empty());
  ASSERT_TRUE(view_->errors[0].localizedRecoveryOptions());
  // Retry is the only option offered, which makes 0 its index for attemptRecovery().
  EXPECT_EQ(*view_->errors[0].localizedRecoveryOptions(), std::vector<std::string>{L("error_request_fail_retry_action")});

  const auto before = pages().size();
  // The error itself carries the way to repeat the request, so no new presenter event is needed.
  // True reports that the retry was started.
  EXPECT_TRUE(view_->errors[0].attemptRecovery(0));
  settle([&] { return idle(); });
  ASSERT_EQ(pages().size(), before + 1);
  EXPECT_EQ(pages().back().queryValue("page"), "1");
  EXPECT_EQ(rows(), 25) << "the page replaced the rows instead of adding to them";
  EXPECT_EQ(view_->summaries.size(), 1u);

  // A retry after the list is gone requests nothing.
  auto error = view_->errors[0];
  presenter_.reset();
  view_.reset();
  // The error does not keep the presenter alive, so a late retry finds nothing to act on and
  // answers false.
  EXPECT_FALSE(error.attemptRecovery(0));
}

TEST_F(VoucherListModuleTest, TheEMEABackEndEndsTheListWithAnEmptyPage) {
  logInLindenhof();
  build();
  open();
  EXPECT_TRUE(idle()) << "the request completed";
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(view_->errors.empty());
  // The list ends without a page request being sent, unlike the owner's list, which needed an
  // empty third page before eventNeedsMoreData() answered false.
  EXPECT_TRUE(pages().empty());
  EXPECT_FALSE(presenter_->eventNeedsMoreData(false, std::nullopt));
}

TEST_F(VoucherListModuleTest, RowsByVoucherStatus) {
  // The setter runs after these defaults, so a row can replace or clear them. Five different dates
  // make the chosen one recognisable: 5000 can only be the sale.
  auto voucherWith = [](auto set) {
    auto voucher = KVVoucher::createEntity();
    voucher->setIdentifier(std::string("v"));
    voucher->setMainCode(std::string("73510246"));
    voucher->setDealTitle(std::string("Pastry Box"));
    voucher->setUsageDate(foundation::Date(1000));
    voucher->setRefundDate(foundation::Date(2000));
    voucher->setCancelDate(foundation::Date(3000));
    voucher->setExpirationDate(foundation::Date(4000));
    voucher->setSoldDate(foundation::Date(5000));
    voucher->setAmountSpent(std::int64_t{3150});
    set(*voucher);
    return voucher;
  };
  // Rows 0 to 4 set flags; rows 5 set status text, a date or nothing. With both redeemed and
  // refunded set, redeemed wins and the date is 1000. Bill and isRedeemed follow the redeemed
  // flag, not the text: a voucher redeemed only by its status shows that label and date but has no
  // bill and isRedeemed is false. SUSPENDED in capitals is recognised like the lower-case texts. A
  // purchased row shows its sale date 5000, where the detail shows the expiry 4000.
  const struct {
    const char* what;
    std::function<void(KVVoucher&)> set;
    std::optional<std::string> status;
    std::optional<double> date;
    std::optional<std::int64_t> bill;
    bool redeemed;
  } cases[] = {
      {"0 redeemed, refunded later", [](KVVoucher& v) { v.setRedeemedVoucherValue(true); v.setRefundedValue(true); },
       L("voucher_search_redeemed"), 1000, 3150, true},
      {"1 refunded", [](KVVoucher& v) { v.setRefundedValue(true); }, L("voucher_search_refunded"), 2000, std::nullopt, false},
      {"2 cancelled", [](KVVoucher& v) { v.setPaymentCancelledValue(true); }, L("voucher_search_canceled"), 3000,
       std::nullopt, false},
      {"3 expired keeping its value", [](KVVoucher& v) { v.setRetainsValueValue(true); }, L("voucher_search_expired"), 4000,
       std::nullopt, false},
      {"4 purchased", [](KVVoucher& v) { v.setRedeemableValue(true); }, L("voucher_search_purchased"), 5000, std::nullopt,
       false},
      {"5 unknown status, no expiry", [](KVVoucher& v) { v.setStatus(std::string("held")); v.setExpirationDate(std::nullopt); },
       std::nullopt, std::nullopt, std::nullopt, false},
      {"5 expired, nothing kept", [](KVVoucher& v) { v.setStatus(std::string("expired")); }, L("voucher_search_expired"),
       4000, std::nullopt, false},
      {"5 past its expiry", [](KVVoucher&) {}, L("voucher_search_expired"), 4000, std::nullopt, false},
      {"5 suspended", [](KVVoucher& v) { v.setStatus(std::string("SUSPENDED")); }, L("voucher_search_suspended"),
       std::nullopt, std::nullopt, false},
      {"5 redeemed by its status", [](KVVoucher& v) { v.setStatus(std::string("redeemed")); }, L("voucher_search_redeemed"),
       1000, std::nullopt, false},
      {"5 refunded by its status", [](KVVoucher& v) { v.setStatus(std::string("refunded")); }, L("voucher_search_refunded"),
       2000, std::nullopt, false},
      {"5 cancelled by its status", [](KVVoucher& v) { v.setStatus(std::string("cancelled")); },
       L("voucher_search_canceled"), 3000, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = VoucherListInteractor::itemFromVoucher(*voucherWith(c.set));
    EXPECT_EQ(item->status, c.status);
    EXPECT_EQ(item->statusDate ? std::optional<double>(item->statusDate->timeIntervalSinceReferenceDate()) : std::nullopt,
              c.date);
    EXPECT_EQ(item->totalBill, c.bill);
    EXPECT_EQ(item->isRedeemed, c.redeemed);
    EXPECT_EQ(item->title, "Pastry Box");
    // The rows share the identifier v, so each entity is removed before the next is created.
    KVVoucher::deleteAll();
  }
}

TEST_F(VoucherListModuleTest, RowFormatting) {
  auto itemOf = [](std::optional<std::string> first, std::optional<std::string> last, std::optional<std::string> code,
                   std::optional<std::int64_t> bill) {
    // The last argument, the redeemed flag, is derived from the bill: an item given a bill counts
    // as redeemed, even when that bill is zero.
    return VoucherListItemDO(std::string("v"), std::move(code), std::nullopt, bill, std::string("USD"), std::move(first),
                             std::move(last), std::string("Redeemed"), std::nullopt, std::nullopt, bill.has_value());
  };
  // The first name shrinks to an initial with a period and a space, which stay even when no last
  // name follows. An empty first name is treated like a missing one. In the composed case the
  // first letter is followed by a combining mark and takes three bytes; cutting after one byte
  // would lose the accent. A code gets its # only if it has characters, so both an empty and a
  // missing code give an empty string.
  const struct {
    const char* what;
    VoucherListItemDO item;
    std::string name;
    std::string code;
  } cases[] = {
      {"both names", itemOf("Maria", "Lopez", "73510246", std::nullopt), "M. Lopez", "#73510246"},
      {"last name alone", itemOf(std::nullopt, "Lopez", "1", std::nullopt), "Lopez", "#1"},
      {"first name alone", itemOf("Maria", std::nullopt, "", std::nullopt), "M. ", ""},
      {"composed first letter", itemOf("E\xCC\x81lodie", "Roux", std::nullopt, std::nullopt), "E\xCC\x81. Roux", ""},
      {"no names", itemOf("", std::nullopt, std::nullopt, std::nullopt), "", ""},
  };
  // Taken by value because formatItem() writes its results into the item it is given, and the
  // table is const.
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    VoucherListPresenter::formatItem(c.item);
    EXPECT_EQ(c.item.formattedName, c.name);
    EXPECT_EQ(c.item.formattedMainCode, c.code);
    // A missing date, bill or title stays missing after formatting, while name and code become
    // empty strings.
    EXPECT_FALSE(c.item.formattedStatusDate);
    EXPECT_FALSE(c.item.formattedTotalBill);
    EXPECT_FALSE(c.item.formattedTitle);
  }
  auto paid = itemOf("A", "B", "1", std::int64_t{315000});
  VoucherListPresenter::formatItem(paid);
  ASSERT_TRUE(paid.formattedTotalBill);
  // Amounts are in cents, so 315000 reads 3,150.00. Searching for the digits leaves the currency
  // sign and its position out of the check.
  EXPECT_NE(paid.formattedTotalBill->find("3,150.00"), std::string::npos) << *paid.formattedTotalBill;
  // A bill above what a 32-bit float holds exactly keeps every cent.
  auto large = itemOf("A", "B", "1", std::int64_t{16777217});
  // 16777217 is 2^24 + 1; a 32-bit float would round it to 16777216 and the text would end in .16
  // instead of .17.
  VoucherListPresenter::formatItem(large);
  EXPECT_NE(large.formattedTotalBill->find("167,772.17"), std::string::npos) << *large.formattedTotalBill;
  // A bill of zero differs from no bill: the text exists, but shows underscores in place of the
  // amount and no digit 0.
  auto blank = itemOf("A", "B", "1", std::int64_t{0});
  VoucherListPresenter::formatItem(blank);
  ASSERT_TRUE(blank.formattedTotalBill);
  EXPECT_EQ(blank.formattedTotalBill->find('0'), std::string::npos);
  EXPECT_NE(blank.formattedTotalBill->find("_____"), std::string::npos) << *blank.formattedTotalBill;
}

}  // namespace
