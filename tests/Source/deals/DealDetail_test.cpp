/*
 * Checks the single deal screen as a whole on phone and pad, then its interactor, display objects
 * and colour rules on their own. In the screen tests openDeal() gives the presenter an identifier,
 * a stored deal fills the header at once if there is one, and the answer to the request replaces
 * it and adds the option rows. Fault scripts delay or fail that answer, so they are set before the
 * deal is opened. The object tests need no answer from the back end: the interactor gets a data
 * manager that completes inside the call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/deals/DealDetail/DealDetailDealTableViewCell.h"
#include "Source/deals/DealDetail/DealDetailInteractor.h"
#include "Source/deals/DealDetail/DealDetailOptionTableViewCell.h"
#include "Source/deals/DealDetail/DealDetailViewController.h"
#include "Source/deals/DealDetail/MTDealDetailPresenter.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextLayout.h"
#include "sandbox/Fault.h"
#include "tests/Source/deals/DealsTestSupport.h"
#include "tests/support/RaiseBlock.h"

using deals_test::GAEvent;

namespace {
constexpr const char* kPastryBox = "a1f4c2d0-5b7e-4c11-9d3a-000000000101";
constexpr const char* kIcedCoffee = "a1f4c2d0-5b7e-4c11-9d3a-000000000104";
constexpr const char* kBrunch = "a1f4c2d0-5b7e-4c11-9d3a-000000000105";
}  // namespace

class DealDetailTest : public DealsSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    DealsSandboxTest::SetUp();
    useIdiom(GetParam());
  }

  void openDeal(const std::string& uuid) {
    presenter_ = MTDealDetailPresenter::presenterWithConfiguredDependencies();
    // The identifier is set before the view is prepared, because the screen asks for its deal as
    // soon as it is up and asks for nothing without one.
    presenter_->setDealUUID(uuid);
    screen_ = std::dynamic_pointer_cast<DealDetailViewController>(presenter_->prepareViewForPresentation());
    ASSERT_TRUE(screen_);
    navigation_ = show(screen_);
  }
  // The indicator stops after a failure as well as after a good answer, so this shows only that
  // the request has ended. Tests that need the deal go on to check its rows or title.
  void waitForDeal() { answer([&] { return !screen_->loadingIndicatorView()->isAnimating(); }); }
  // Row 0 is the header and the options follow it: 0 rows means no deal at all, 1 a deal without
  // options, 3 a deal with two.
  int rows() { return screen_->tableView()->numberOfRows(0); }
  std::shared_ptr<DealDetailDealTableViewCell> dealRow() {
    return std::dynamic_pointer_cast<DealDetailDealTableViewCell>(screen_->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
  }
  // Option rows are numbered from 1. The row is scrolled into view first because a table keeps
  // cells for the visible rows. The cell is looked up on each call, so a caller asks again after a
  // change instead of holding on to an old one.
  std::shared_ptr<DealDetailOptionTableViewCell> optionRow(int row) {
    screen_->tableView()->scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Top, false);
    settle(0.1);
    return std::dynamic_pointer_cast<DealDetailOptionTableViewCell>(
        screen_->tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
  }
  std::vector<std::string> optionTitles() {
    std::vector<std::string> titles;
    for (const auto& option : screen_->deal()->options()) titles.push_back(option->title());
    return titles;
  }

  std::shared_ptr<MTDealDetailPresenter> presenter_;
  std::shared_ptr<DealDetailViewController> screen_;
  std::shared_ptr<ui::NavigationController> navigation_;
};

INSTANTIATE_TEST_SUITE_P(Idioms, DealDetailTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         deals_test::idiomLabel);

TEST_P(DealDetailTest, TheStoredDealShowsAtOnceAndTheAnswerAddsItsOptionsByTitle) {
  logInOwner();
  auto stored = KVDeal::createEntity();
  stored->setIdentifier(std::string(kPastryBox));
  stored->setTitle(std::string("Pastry Box (stored)"));
  // The delay keeps the answer back long enough to read the screen while it shows the stored deal;
  // without it the checks below would race the answer. The two titles differ so that the test can
  // tell which deal is on screen.
  sandbox().script("GET", dealPath(kPastryBox), sandbox::Fault::delay(0.3));
  openDeal(kPastryBox);
  // The header of the stored deal, without options, while the request runs.
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(screen_->deal()->title(), "Pastry Box (stored)");
  EXPECT_TRUE(screen_->loadingIndicatorView()->isAnimating());
  snapshot("detail-stored");
  waitForDeal();
  EXPECT_EQ(screen_->deal()->title(), "Pastry Box for Two at Blue Door Bakery");
  // By title, "four" comes before "two". With the header that makes three rows, and the option for
  // two is row 2.
  EXPECT_EQ(optionTitles(), (std::vector<std::string>{"Pastry box for four", "Pastry box for two"}));
  EXPECT_EQ(rows(), 3);
  const auto request = sandbox().requests("GET", dealPath(kPastryBox)).front();
  EXPECT_EQ(request.queryValue("show"), "divisions,cap,counts,expiration,fineprint,stats,earnings");
  auto header = dealRow();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->statusLabel()->text(), "Live");
  EXPECT_EQ(header->marketValueLabel()->text(), "Chicago");
  EXPECT_EQ(header->statusView()->backgroundColor(), UIColorMerchant::MTKolvaneGreenColor());
  auto option = optionRow(2);
  ASSERT_TRUE(option);
  EXPECT_EQ(option->titlelLabel()->text(), "Pastry box for two");
  EXPECT_EQ(option->salesCapValueLabel()->text(), "99/200");
  EXPECT_EQ(option->unredeemedValueLabel()->text(), "41");
  EXPECT_EQ(option->expirationValueLabel()->text(), "180 days after purchase");
  EXPECT_EQ(option->earningsValueLabel()->text(), "$1,040");
  snapshot("detail");
}

TEST_P(DealDetailTest, WithoutAStoredDealTheScreenStaysEmptyUntilTheAnswer) {
  logInOwner();
  sandbox().script("GET", dealPath(kIcedCoffee), sandbox::Fault::delay(0.3));
  openDeal(kIcedCoffee);
  // No entity was stored for this deal, so there is not even a header to show. The answer then
  // brings the header and one option, which makes 2 rows.
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(screen_->loadingIndicatorView()->isAnimating());
  waitForDeal();
  EXPECT_EQ(rows(), 2);
  auto header = dealRow();
  ASSERT_TRUE(header);
  // A closed deal that cannot raise its cap: the sales cap button is hidden.
  EXPECT_EQ(header->statusLabel()->textColor(), UIColorMerchant::MTOrangeColor());
  EXPECT_TRUE(header->salesCapButtonView()->isHidden());
  EXPECT_FALSE(header->vouchersButtonView()->isHidden());
}

TEST_P(DealDetailTest, AFailedRequestShowsError402KeepsTheHeaderAndStopsTheIndicator) {
  logInOwner();
  auto stored = KVDeal::createEntity();
  stored->setIdentifier(std::string(kBrunch));
  stored->setTitle(std::string("Weekend Brunch for Two"));
  // A closed deal that can be unpaused counts as paused, which is why the stored "closed" comes
  // out as "Paused" below. Both values can only come from the store, since the request fails.
  stored->setStatus(std::string("closed"));
  stored->setCanBeUnpaused(true);
  sandbox().script("GET", dealPath(kBrunch), sandbox::Fault::withStatus(500));
  openDeal(kBrunch);
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), std::optional<std::string>("Something went wrong. Please try again."));
  EXPECT_FALSE(screen_->loadingIndicatorView()->isAnimating());
  EXPECT_EQ(rows(), 1);
  auto header = dealRow();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->statusLabel()->text(), "Paused");
  EXPECT_EQ(header->statusView()->backgroundColor(), UIColorMerchant::MTPinkPurpleColor());
  snapshot("detail-error");
}

// A deal link opened while another alert is up (the status check's update alert): the deal's
// error waits for it and comes up once it is dismissed, not refused and lost.
TEST_P(DealDetailTest, AFailedDealWhileAnotherAlertIsUpShowsItsErrorOnceThatOneIsDismissed) {
  logInOwner();
  // A deal the marketplace does not know, answered after the update alert has come up.
  const std::string missing = "a1f4c2d0-5b7e-4c11-9d3a-000000009999";
  sandbox().script("GET", dealPath(missing), sandbox::Fault::delay(0.5));
  openDeal(missing);
  Alert::showAlertWithTitle(std::string("Update available"), std::nullopt, std::string("Later"));
  auto title = [] {
    auto alert = ui::Interaction::visibleAlert();
    return alert ? alert->alertTitle().value_or("") : std::string("<none>");
  };
  ASSERT_EQ(title(), "Update available");
  waitForDeal();
  // The request has ended by now. The extra second gives the deal's error the chance to push in,
  // so the unchanged title shows that it is waiting.
  settle(1);
  EXPECT_EQ(title(), "Update available");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Later"));
  settle(1);
  ASSERT_TRUE(ui::Interaction::visibleAlert());
  EXPECT_EQ(ui::Interaction::visibleAlert()->message(), std::optional<std::string>("Something went wrong. Please try again."));
  EXPECT_EQ(sandbox().requests("GET", dealPath(missing)).size(), 1u);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
  settle(1);
  EXPECT_EQ(title(), "<none>");
}

TEST_P(DealDetailTest, TheButtonsOpenTheDealsVouchersImpactReportAndCapIncrease) {
  logInOwner();
  openDeal(kPastryBox);
  waitForDeal();
  auto header = dealRow();
  ASSERT_TRUE(header);
  ASSERT_FALSE(header->salesCapButtonView()->isHidden());
  ASSERT_FALSE(header->impactReportButtonView()->isHidden());
  ga_->events.clear();
  ASSERT_TRUE(ui::Interaction::tap(header->vouchersButtonView()));
  settle();
  auto vouchers = standIn("VoucherListPresenter");
  ASSERT_TRUE(vouchers);
  EXPECT_EQ(vouchers->dealUUID(), std::optional<std::string>(kPastryBox));
  EXPECT_EQ(navigation_->topViewController(), vouchers->shown);
  navigation_->popViewController(false);
  settle();
  header = dealRow();
  ASSERT_TRUE(ui::Interaction::tap(header->impactReportButtonView()));
  settle();
  auto report = standIn("MTImpactReportPresenter");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->dealUUID(), std::optional<std::string>(kPastryBox));
  EXPECT_EQ(navigation_->topViewController(), report->shown);
  navigation_->popViewController(false);
  settle();
  header = dealRow();
  ASSERT_TRUE(ui::Interaction::tap(header->salesCapButtonView()));
  settle();
  auto cap = standIn("MTCapIncreasePresenter");
  ASSERT_TRUE(cap);
  EXPECT_EQ(cap->dealUUID(), std::optional<std::string>(kPastryBox));
  ASSERT_TRUE(cap->shown);
  // The cap increase is not pushed like the other two modules: it comes up as a form sheet in a
  // navigation controller of its own, so it is looked for there and not on top of the deal's.
  auto capNavigation = cap->shown->navigationController();
  ASSERT_TRUE(capNavigation);
  EXPECT_EQ(capNavigation->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
  EXPECT_TRUE(cap->shown->navigationItem()->leftBarButtonItem());
  EXPECT_EQ(dealEvents(), (std::vector<GAEvent>{{"DEALS", "SHOW_REDEMPTIONS_CLICK", std::nullopt, std::nullopt},
                                                {"DEALS", "IMPACT_REPORT_CLICK", std::nullopt, std::nullopt},
                                                {"DEALS", "SHOW_DEAL_CAP_CLICK", std::nullopt, std::nullopt}}));
  ASSERT_EQ(sx_->clicks.size(), 3u);
  EXPECT_EQ(sx_->clicks[2].widget, "deal_details_list");
  EXPECT_EQ(sx_->clicks[2].content, "sales_cap");
  EXPECT_EQ(sx_->clicks[2].data, (SXTrackingServiceProtocol::ClickData{{"deal_uuid", kPastryBox}}));
}

// "Sales cap", "Vouchers" or "Impact report" pressed, then a block came (a required update, the
// country block) before the module had its answer: when the answer comes, nothing is shown over
// the block or under it, and nothing more is asked of the back end.
TEST_P(DealDetailTest, AScreenPressedForBeforeABlockShowsNothingWhenItsAnswerComes) {
  logInOwner();
  struct Case {
    const char* module;
    std::function<std::shared_ptr<ui::View>(DealDetailDealTableViewCell&)> button;
  };
  const Case cases[] = {
      {"MTCapIncreasePresenter", [](DealDetailDealTableViewCell& row) { return row.salesCapButtonView(); }},
      {"VoucherListPresenter", [](DealDetailDealTableViewCell& row) { return row.vouchersButtonView(); }},
      {"MTImpactReportPresenter", [](DealDetailDealTableViewCell& row) { return row.impactReportButtonView(); }},
  };
  for (const auto kind : {KVApplicationBlock::Kind::requiredUpdate, KVApplicationBlock::Kind::country}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.module) + (kind == KVApplicationBlock::Kind::country ? ", country block" : ", required update"));
      openDeal(kPastryBox);
      waitForDeal();
      auto header = dealRow();
      ASSERT_TRUE(header);
      // Makes the module hold its answer back after the tap, so that the block can come up in
      // between. answer() below lets it go on.
      standInsWait_ = true;
      ASSERT_TRUE(ui::Interaction::tap(c.button(*header)));
      settle();
      auto module = standIn(c.module);
      ASSERT_TRUE(module);
      ASSERT_TRUE(module->isWaiting());
      auto block = raiseBlock(kind);
      ASSERT_TRUE(block);
      settle();
      ASSERT_EQ(ui::Interaction::visibleAlert(), block->controller());
      const auto requests = sandbox().requests().size();
      module->answer();
      settle();
      EXPECT_FALSE(module->shown) << "built under the block";
      EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller());
      EXPECT_FALSE(block->controller()->presentedViewController()) << "shown over the block";
      EXPECT_EQ(navigation_->topViewController(), screen_);
      EXPECT_EQ(sandbox().requests().size(), requests);
      // Everything over the deal goes, the block with it, for the next case.
      block->controller()->dismissAnswered(false);
      // Six rounds share one fixture, three modules under two kinds of block, so what one round
      // leaves behind would reach the next. Waiting alerts are dropped as well, or one could come
      // up once the block is gone.
      KVApplicationBlock::reset();
      Alert::discardWaitingAlerts();
      navigation_->dismiss(false);
      settle();
      ASSERT_FALSE(ui::Interaction::visibleAlert());
      standInsWait_ = false;
      // The second kind of block goes through the same module names, and standIn() looks modules
      // up by name, so the entries of earlier rounds must not be found again.
      standIns_.clear();
    }
  }
}

TEST_P(DealDetailTest, FinePrintExpandsThroughTheSafeReaderAndCollapsesAgain) {
  auto deal = demoDeal(dealId(1), "Morning Coffee & Croissant", "2026-11-01T14:00:00Z");
  // The second option has 3 redeemed and 2 unredeemed vouchers, which makes 5 sold, over a cap of
  // 0. The last check of the test expects these figures as they are, "5/0".
  deal["options"] = foundation::Json::array(
      {{{"id", "1"}, {"title", "Coffee for one"}, {"cap", 300}, {"redeemed", 64}, {"unredeemed", 37},
        {"earnings", 33330}, {"averageBill", 1180},
        {"expiration", {{"staggered", false}, {"strategy", "relative"}, {"expiresInDaysFromPurchase", 90}}},
        {"finePrint", "<b>Limit 1 per visit.</b><script>steal()</script> <a href=\"https://example.com/x\">Terms</a>"}},
       {{"id", "2"}, {"title", "Coffee for two"}, {"cap", 0}, {"redeemed", 3}, {"unredeemed", 2}}});
  setBlueDoorDeals({deal});
  logInOwner();
  openDeal(dealId(1));
  waitForDeal();
  auto option = optionRow(1);
  ASSERT_TRUE(option);
  EXPECT_FALSE(option->isExpanded());
  ASSERT_TRUE(ui::Interaction::tap(option->finePrintButton()));
  settle();
  option = optionRow(1);
  ASSERT_TRUE(option->isExpanded());
  ASSERT_TRUE(option->finePrintValueLabel()->attributedText());
  // The tags are gone, the script is dropped together with its content, and the link keeps its
  // words: the first sentence, the space before the link, then "Terms".
  EXPECT_EQ(option->finePrintValueLabel()->attributedText()->string(), "Limit 1 per visit. Terms");
  EXPECT_EQ(screen_->expanded(), (std::vector<ui::IndexPath>{ui::IndexPath::forRow(1, 0)}));
  snapshot("detail-fineprint");
  // A new display object keeps the row expanded.
  presenter_->eventViewReady();
  // The deal has been asked for again. The view controller keeps expanded rows by index path,
  // apart from the display object, so row 1 is still open when a new object replaces the old one.
  waitForDeal();
  option = optionRow(1);
  EXPECT_TRUE(option->isExpanded());
  ASSERT_TRUE(ui::Interaction::tap(option->finePrintButton()));
  settle();
  EXPECT_FALSE(optionRow(1)->isExpanded());
  EXPECT_TRUE(screen_->expanded().empty());
  // A sales cap of 0 shows as the sold count over 0.
  EXPECT_EQ(optionRow(2)->salesCapValueLabel()->text(), "5/0");
}

// Fine print of 200,000 alternating styled runs (3.2 MB of HTML, 400,000 characters once read):
// expanding it lays the text out in bounded pieces, measured once for the row's height and the
// label's drawing together, with only what shows drawn again, and none of the text left out.
TEST_P(DealDetailTest, FinePrintOfManyShortStyledRunsIsLaidOutOnceInBoundedPieces) {
  std::string finePrint;
  // One pass adds 16 characters of HTML, of which x and y remain as text. Alternating bold and
  // italic keeps neighbours from merging into one long run.
  for (int i = 0; i < 200000; ++i) finePrint += "<b>x</b><i>y</i>";
  auto deal = demoDeal(dealId(1), "Morning Coffee & Croissant", "2026-11-01T14:00:00Z");
  deal["options"] = foundation::Json::array(
      {{{"id", "1"}, {"title", "Coffee for one"}, {"cap", 300}, {"redeemed", 64}, {"unredeemed", 37},
        {"finePrint", finePrint}}});
  setBlueDoorDeals({deal});
  logInOwner();
  openDeal(dealId(1));
  waitForDeal();
  auto option = optionRow(1);
  ASSERT_TRUE(option);
  // Clears the counters after the closed row has been laid out, so the figures cover the expansion
  // and the drawing for the snapshot.
  ui::TextLayout::resetWork();
  ASSERT_TRUE(ui::Interaction::tap(option->finePrintButton()));
  settle();
  option = optionRow(1);
  ASSERT_TRUE(option->isExpanded());
  snapshot("detail-long-fineprint");
  const auto work = ui::TextLayout::work();
  const auto& label = option->finePrintValueLabel();
  ASSERT_TRUE(label->attributedText());
  const std::size_t length = label->attributedText()->string().size();
  EXPECT_EQ(length, 400000u);
  // No layout holds more than a few kilobytes, the text is laid out at most once whatever the passes
  // (plus what shows), and its pieces that repeat are laid out once.
  EXPECT_LE(work.largest, 4096u);
  // The bound is 400,000 + 16 * 4,096 = 465,536 bytes: the text once, plus sixteen pieces of the
  // largest size for drawing what shows. The next bound, 200,000, is half the text and holds only
  // if equal pieces are reused; this text repeats "xy" throughout.
  EXPECT_LT(work.bytes, length + 16 * 4096);
  EXPECT_LT(work.bytes, length / 2);
  // The label is as tall as all of its lines (at most a hundred characters on a line of either idiom).
  EXPECT_GT(label->frame().height(), 400000.0 / 100 * 12);
}

TEST_P(DealDetailTest, AnIdentifierThatIsNotADealUUIDIsIgnoredAndNothingIsAsked) {
  logInOwner();
  presenter_ = MTDealDetailPresenter::presenterWithConfiguredDependencies();
  // The identifier becomes part of the request path, so the whole string has to be a UUID. The
  // second value starts with a well-formed one and is still refused for what follows it, and the
  // last contains an encoded slash.
  for (const std::string bad : {"../../merchants/other", "a1f4c2d0-5b7e-4c11-9d3a-000000000101/../x", "", "d%2F1"}) {
    presenter_->setDealUUID(bad);
    EXPECT_FALSE(presenter_->dealUUID()) << bad;
  }
  screen_ = std::dynamic_pointer_cast<DealDetailViewController>(presenter_->prepareViewForPresentation());
  show(screen_);
  EXPECT_FALSE(screen_->loadingIndicatorView()->isAnimating());
  EXPECT_EQ(rows(), 0);
  // With no deal there is no header row and no button to tap, so the events go to the presenter
  // directly. Each must stop at the missing identifier before it opens a module or tracks a click.
  presenter_->eventShowVouchers();
  presenter_->eventSalesCap();
  presenter_->eventShowImpactReport();
  settle();
  EXPECT_TRUE(standIns_.empty());
  EXPECT_TRUE(dealEvents().empty());
  for (const auto& request : sandbox().requests()) EXPECT_EQ(request.path.find("/deals"), std::string::npos) << request.path;
}

// --- the display objects, without the sandbox

class ScriptedDealDataManager : public DealDetailDataManagerProtocol {
 public:
  std::shared_ptr<KVDeal> fetchDealWithId(const std::string&) override { return nullptr; }
  // Completes before it returns and hands out whatever the two fields hold, so a test can read the
  // outcome on the next line. Left untouched, both fields are empty, which is the answer with
  // neither deal nor error.
  void getDealWithId(const std::string&, DealCompletion completion) override { completion(deal, error); }
  std::shared_ptr<KVDeal> deal;
  std::optional<foundation::DomainError> error;
};

class RecordingDetailOutput : public DealDetailInteractorOutputProtocol {
 public:
  void didReceiveDeal(const std::shared_ptr<DealDetailDO>& deal) override { received.push_back(deal); }
  void didFailRequestDeal(const MTAbstractError& error) override { failures.push_back(error.code()); }
  std::vector<std::shared_ptr<DealDetailDO>> received;
  std::vector<long> failures;
};

class DealDetailObjectsTest : public DealsSandboxTest {};

TEST_F(DealDetailObjectsTest, AnAnswerWithNeitherDealNorErrorFailsWith402) {
  auto interactor = std::make_shared<DealDetailInteractor>();
  auto manager = std::make_shared<ScriptedDealDataManager>();
  auto output = std::make_shared<RecordingDetailOutput>();
  interactor->setDataManager(manager);
  interactor->setPresenter(output);
  interactor->requestDeal(kPastryBox);
  EXPECT_EQ(output->failures, (std::vector<long>{402}));
  // A deal that comes with an error is a failure only.
  manager->deal = KVDeal::createEntity();
  // The error wins over the deal that comes with it. failures still holds the entry of the first
  // request, so two codes are expected, and received stays empty over both.
  manager->error = foundation::DomainError("test", 7);
  interactor->requestDeal(kPastryBox);
  EXPECT_EQ(output->failures, (std::vector<long>{402, 402}));
  EXPECT_TRUE(output->received.empty());
  auto error = DealDetailError::dealDetailErrorWithError(nullptr);
  EXPECT_EQ(error.code(), 402);
  EXPECT_FALSE(error.underlyingError());
  EXPECT_EQ(error.suggestedTitle(), error.suggestedMessage());
}

TEST_F(DealDetailObjectsTest, OptionsFillMissingValuesAndSortByTitle) {
  auto deal = KVDeal::createEntity();
  deal->setIdentifier(std::string(kPastryBox));
  for (const char* title : {"B", "a", "A", "Ä"}) {
    auto option = KVOption::createEntity();
    option->setIdentifier(std::string("o-") + title);
    option->setTitle(std::string(title));
    // Linking the option to the deal is enough: nothing is added on the deal's side, and the
    // conversion below still finds the options there.
    option->setDeal(deal);
  }
  auto bare = KVOption::createEntity();
  bare->setIdentifier(std::string("o-bare"));
  bare->setDeal(deal);
  DealDetailInteractor interactor;
  auto display = interactor.dealDetailDOFromDeal(*deal, true);
  std::vector<std::string> titles;
  for (const auto& option : display->options()) titles.push_back(option->title());
  // The order is that of the bytes, without regard to case or language: "-" is 0x2D, "A" 0x41, "B"
  // 0x42, "a" 0x61, and "Ä" starts with 0xC3 in UTF-8. The option without a title counts as "--"
  // in the sorting, so it comes first and is the one examined through front() below.
  EXPECT_EQ(titles, (std::vector<std::string>{"--", "A", "B", "a", "Ä"}));
  EXPECT_EQ(display->title(), "--");
  EXPECT_EQ(display->market(), "--");
  // The flag leaves the options out although the deal has five, the same header-only form in which
  // a stored deal appears while its request runs.
  EXPECT_TRUE(interactor.dealDetailDOFromDeal(*deal, false)->options().empty());
  const auto& plain = display->options().front();
  EXPECT_EQ(plain->currency(), "USD");
  EXPECT_EQ(plain->fineprint(), "--");
  EXPECT_EQ(plain->expirationType(), OptionExpirationType::unknown);
  EXPECT_EQ(DealDetailInteractor::expirationTypeFromString(std::string("Fixed")), OptionExpirationType::relative);
  EXPECT_EQ(DealDetailInteractor::expirationTypeFromString(std::string("staggered")), OptionExpirationType::staggered);
}

TEST_F(DealDetailObjectsTest, TextsOfOptionsAndDealsWithMissingDatesAndStatuses) {
  struct Case {
    OptionExpirationType type;
    std::optional<long long> days;
    std::optional<foundation::Date> date;
    std::string expected;
  };
  const std::vector<Case> cases{{OptionExpirationType::relative, std::nullopt, std::nullopt, "--"},
                                {OptionExpirationType::relative, 30, std::nullopt, "30 days after purchase"},
                                {OptionExpirationType::fixed, std::nullopt, std::nullopt, "--"},
                                {OptionExpirationType::staggered, std::nullopt, std::nullopt, "Varies by voucher"},
                                {OptionExpirationType::unknown, std::nullopt, std::nullopt, "N/A"}};
  for (const auto& c : cases) {
    DealDetailOptionDO option("T", 10, 4, 1, 3, c.type, c.days, c.date, "--", 1250, 250000, "USD");
    option.formatTexts();
    // Formatting a second time must not change the texts, so they have to be made from the raw
    // values and not from earlier texts.
    option.formatTexts();
    EXPECT_EQ(option.formattedExpirationInfo(), c.expected);
    // Amounts are in cents: 1250 / 100 = 12.50 keeps its cents, while 250000 / 100 = 2500 is shown
    // whole.
    EXPECT_EQ(option.formattedBillAmount(), "$12.50");
    EXPECT_EQ(option.formattedEarningsAmount(), "$2,500");
  }
  DealDetailDO undated(4, "T", "M", std::nullopt, false, false, {});
  MTDealDetailPresenter::formatDeal(undated);
  EXPECT_EQ(undated.formattedLaunchDate(), "N/A");
  EXPECT_EQ(undated.formattedStatus(), "");
  // Status 4 shares the grey of status 1, and a value beyond the known ones, such as 9, falls back
  // to the green of 0.
  const std::vector<std::pair<DealDisplayStatus, ui::Color>> colours{
      {0, UIColorMerchant::MTKolvaneGreenColor()}, {1, UIColorMerchant::MTMediumGrayColor()},
      {2, UIColorMerchant::MTOrangeColor()},       {3, UIColorMerchant::MTPinkPurpleColor()},
      {4, UIColorMerchant::MTMediumGrayColor()},   {9, UIColorMerchant::MTKolvaneGreenColor()}};
  for (const auto& [status, colour] : colours) EXPECT_EQ(DealDetailDealTableViewCell::statusColor(status), colour) << status;
  DealHelpers helpers;
  // Raw values 0 and 3 pass through, while 4, 5 and -1 all give 4, the display status whose text
  // is empty. An unknown raw value therefore shows no status text instead of a wrong one.
  for (const auto& [raw, shown] : std::vector<std::pair<int, DealDisplayStatus>>{{0, 0}, {3, 3}, {4, 4}, {5, 4}, {-1, 4}}) {
    EXPECT_EQ(helpers.displayStatusFromDealStatus(raw), shown) << raw;
  }
}
