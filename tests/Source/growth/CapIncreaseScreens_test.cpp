/*
 * Drives the cap increase editor and its result screen through taps and keys, over the sandbox
 * back end, on phone and tablet. open() presents the editor for a deal; update() presses the
 * action button and waits for result(), the screen pushed on top. Scripted faults spoil single
 * PUTs or GETs, and the tests compare what the banner and rows tell with the requests sent and the
 * cap the sandbox holds. A GET of the deal is the look-up by which a doubtful PUT is settled.
 * Passes of a case loop share the sandbox and the singletons, so each one dismisses the flow and,
 * where figures or earlier updates matter, starts with a reset. The last tests check the bar, the
 * row and the banner alone.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVUnsettledActions.h"
#include "Source/growth/CapIncrease/CapIncreasePresenter.h"
#include "Source/growth/CapIncrease/CapIncreaseResultViewController.h"
#include "Source/growth/CapIncrease/CapIncreaseViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "Source/uikit/UIColorMerchant.h"
#include "tests/Source/growth/GrowthTestSupport.h"
#include "tests/support/HeldLookUp.h"
#include "tests/support/RaiseBlock.h"
#include "tests/support/UnsureOutcome.h"

namespace growth_test {
namespace {

// screen_ holds the editor opened last, and optionRow(), result() and update() work through it, so
// open() has to come first.
class CapIncreaseScreensTest : public GrowthScreensTest {
 protected:
  void SetUp() override {
    GrowthScreensTest::SetUp();
    logInBlueDoor();
    showRoot();
  }
  void TearDown() override {
    screen_.reset();
    GrowthScreensTest::TearDown();
  }

  // Opens the module as the deal detail does: the deal set, the screen presented in its
  // navigation controller with a close button.
  void open(const std::string& deal) {
    // The router gives the presenter by its class name, as a general type; the deal can only be
    // handed in through the second interface, which the cast checks.
    auto presenter = MTRouterModules::presenterWithConfiguredDependencies("MTCapIncreasePresenter");
    ASSERT_TRUE(presenter);
    auto target = std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(presenter);
    ASSERT_TRUE(target);
    target->setDealUUID(deal);
    std::weak_ptr<ui::ViewController> root = root_;
    // The block may run later than this call, which is why open() settles before it looks for the
    // screen. It holds the presenter strongly, so the presenter lives until the view is presented,
    // and the root weakly.
    presenter->preparePresenterWithViewPresentationBlock([this, presenter, root] {
      auto view = presenter->prepareViewForPresentation();
      auto navigation = view ? view->navigationController() : nullptr;
      if (!navigation) return;
      // The button comes from the opener, not from the module. Done on the result screen closes
      // the flow through it, so its action has to dismiss from the root.
      view->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(
          "Close", ui::BarButtonItemStyle::Plain, [this](ui::BarButtonItem&) {
            root_->dismiss(true);
          }));
      if (auto from = root.lock()) from->present(navigation, true);
    });
    settle();
    screen_ = std::dynamic_pointer_cast<CapIncreaseViewController>(presenter->viewController());
    ASSERT_TRUE(screen_);
  }
  // Row 0 is the deal, so option 0 sits at row 1. Null when the cell there is of another class.
  std::shared_ptr<CapIncreaseOptionTableViewCell> optionRow(int index) {
    return std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(
        screen_->tableView()->cellForRow(ui::IndexPath::forRow(index + 1, 0)));
  }
  // Null while the editor is still on top, which lets waits poll it. It reads through screen_, so
  // it must not be called after screen_ was reset.
  std::shared_ptr<CapIncreaseResultViewController> result() {
    auto navigation = screen_->navigationController();
    return navigation ? std::dynamic_pointer_cast<CapIncreaseResultViewController>(navigation->topViewController())
                      : nullptr;
  }
  // Presses the button and returns with the result screen up. Progress is checked right after the
  // tap, before the wait lets the answers in. Tests that need the update still out tap the button
  // themselves.
  void update() {
    ASSERT_TRUE(ui::Interaction::tap(screen_->actionButton()));
    EXPECT_TRUE(KXProgressHUD::isVisible());
    answer([&] { return result() != nullptr; });
    settle();
  }
  // A GET of this path is the look-up that settles a cap whose answer could not tell. Tests script
  // it to fail, or count it.
  static std::string dealPath(const std::string& deal) {
    return std::string("v2/merchants/") + kBlueDoorUUID + "/deals/" + deal;
  }
  // The events of the one category in the order sent, with the value added only when there is one:
  // "DONE 25", but plain "CHANGE_SLIDER".
  std::vector<std::string> gaActions() const {
    std::vector<std::string> actions;
    for (const auto& event : ga_->of("DEAL_CAP")) {
      actions.push_back(event.action + (event.value ? " " + std::to_string(*event.value) : std::string()));
    }
    return actions;
  }

  std::shared_ptr<CapIncreaseViewController> screen_;
};

TEST_P(CapIncreaseScreensTest, TheFirstProposalFillsEveryControl) {
  ASSERT_TRUE(storeDealDetails(kPastryBox));
  open(kPastryBox);
  EXPECT_EQ(screen_->title(), "Raise the sales cap");
  // The box has two options with caps 200 and 100, so 30 % is 90 vouchers. Option 401012 with 55
  // of 100 sold comes before 401011 with 99 of 200 (49.5 %), as the fuller one is listed first.
  EXPECT_EQ(screen_->percentTextField()->text(), "30");
  EXPECT_EQ(screen_->vouchersTextField()->text(), "90");
  EXPECT_FLOAT_EQ(screen_->percentSlider()->value(), 0.3f);
  EXPECT_TRUE(screen_->actionButton()->isEnabled());
  EXPECT_TRUE(screen_->errorView()->isHidden());
  ASSERT_EQ(screen_->tableView()->numberOfRows(0), 3);
  auto first = optionRow(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->reuseIdentifier(), "ruid_option");
  EXPECT_EQ(first->titlelLabel()->text(), "Pastry box for four");
  EXPECT_EQ(first->currentLabel()->text(), "55 sold of 100");
  EXPECT_EQ(first->increaseLabel()->text(), "+30 vouchers");
  EXPECT_TRUE(first->selectedButton()->isSelected());
  EXPECT_NEAR(first->progressView()->progressValue(), 0.55, 1e-6);
  EXPECT_EQ(optionRow(1)->increaseLabel()->text(), "+60 vouchers");
  snapshot("cap-editor");
}

TEST_P(CapIncreaseScreensTest, TypingSlidingAndSelectingRecomputeAndAreCountedOnce) {
  ASSERT_TRUE(storeDealDetails(kPastryBox));
  open(kPastryBox);
  ASSERT_TRUE(ui::Interaction::tap(screen_->percentTextField()));
  // Deleting both digits of "30" leaves "0", not an empty field; the next digit then replaces that
  // zero instead of giving "05".
  ASSERT_TRUE(ui::Interaction::deleteBackward(2));
  EXPECT_EQ(screen_->percentTextField()->text(), "0");
  EXPECT_FALSE(screen_->actionButton()->isEnabled()) << "nothing to add";
  ASSERT_TRUE(ui::Interaction::type("5"));
  EXPECT_EQ(screen_->percentTextField()->text(), "5");
  ASSERT_TRUE(ui::Interaction::type("0"));
  EXPECT_EQ(screen_->percentTextField()->text(), "50");
  EXPECT_EQ(screen_->vouchersTextField()->text(), "150");
  // The screen limits a typed percentage to 100; the interactor itself takes more than that.
  ASSERT_TRUE(ui::Interaction::type("0"));
  EXPECT_EQ(screen_->percentTextField()->text(), "100") << "500 % is cut to 100 %";

  ASSERT_TRUE(ui::Interaction::tap(screen_->vouchersTextField()));
  // The field shows 300 after the 100 %, hence three deletions. 29 of 300 is 9.67 %, shown as 9.
  // The typed voucher figure stays 29 and is not worked out again from the 9 %, which would give
  // 27.
  ASSERT_TRUE(ui::Interaction::deleteBackward(3));
  ASSERT_TRUE(ui::Interaction::type("29"));
  EXPECT_EQ(screen_->vouchersTextField()->text(), "29");
  EXPECT_EQ(screen_->percentTextField()->text(), "9");
  // The digits are added to "29": 2999 is cut to the 300 the caps allow.
  ASSERT_TRUE(ui::Interaction::type("99"));
  EXPECT_EQ(screen_->vouchersTextField()->text(), "300") << "no more than the caps";

  // Three moves, of which the last decides the figures; the analytics below have one slider event
  // for all of them.
  for (float value : {0.2f, 0.4f, 0.25f}) screen_->percentSlider()->slideTo(value);
  EXPECT_EQ(screen_->percentTextField()->text(), "25");

  // Switching the fullest option off leaves only the other in the total.
  ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
  settle();
  EXPECT_FALSE(optionRow(0)->selectedButton()->isSelected());
  EXPECT_EQ(optionRow(0)->increaseLabel()->text(), "");
  // Option 401012 and its cap of 100 are out, so 25 % of 200 is 50. With it back in, 25 % of 300
  // is 75.
  EXPECT_EQ(screen_->vouchersTextField()->text(), "50");
  ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
  settle();
  EXPECT_EQ(screen_->vouchersTextField()->text(), "75");

  // Each kind of change is counted the first time only, in the order of first use: several keys in
  // one field and three slides add one event each. An update starts the counting over, as the
  // slide after it shows.
  EXPECT_EQ(gaActions(), (std::vector<std::string>{"CHANGE_PERCENT", "CHANGE_TOTAL", "CHANGE_SLIDER",
                                                   "CHANGE_UNSELECT_OPTION", "CHANGE_SELECT_OPTION"}));
  update();
  screen_->percentSlider()->slideTo(0.3f);
  EXPECT_EQ(gaActions().back(), "CHANGE_SLIDER") << "counted again after an update";
  // DONE carries the percentage sent, 25, and stands just before the slider event counted last.
  EXPECT_EQ(gaActions()[gaActions().size() - 2], "DONE 25");
}

TEST_P(CapIncreaseScreensTest, ThePartialSuccessRetriesOnlyTheFailedOptionAndThenCloses) {
  ASSERT_TRUE(storeDealDetails(kPastryBox));
  open(kPastryBox);
  // A scripted fault answers one request and is then used up, so the retry below reaches the back
  // end. The 500 is a plain refusal by the back end, so the option counts as failed and not as not
  // known.
  sandbox().script("PUT", capPath(kPastryBox, "401011"), sandbox::Fault::withStatus(500, R"({"error":"down"})"));
  update();
  auto screen = result();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(KXProgressHUD::isVisible());
  EXPECT_EQ(screen->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::someSuccess);
  EXPECT_EQ(screen->bannerView()->mainLabel()->text(), "Some caps could not be updated.");
  EXPECT_EQ(screen->bannerView()->secondaryLabel()->text(),
            "It can take a few minutes until the new caps show everywhere.");
  EXPECT_EQ(screen->bannerView()->backgroundColor(), std::optional<ui::Color>(UIColorMerchant::MTRedColor()));
  EXPECT_EQ(screen->actionButton()->titleForState(ui::ControlState::Normal), std::optional<std::string>("Retry"));
  // The result keeps the editor's order: row 1 is 401012, row 2 the failed 401011.
  auto failed = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(
      screen->tableView()->cellForRow(ui::IndexPath::forRow(2, 0)));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->increaseLabel()->text(), "This cap could not be updated");
  EXPECT_EQ(failed->increaseLabel()->textColor(), UIColorMerchant::MTRedColor());
  auto done = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(
      screen->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)));
  EXPECT_EQ(done->currentLabel()->text(), "55 sold of 130, new cap");
  EXPECT_EQ(done->increaseLabel()->text(), "+30 vouchers added");
  snapshot("cap-result-partial");

  ASSERT_TRUE(ui::Interaction::tap(screen->actionButton()));
  // The wait is on the configuration, not on result(), which is already set from the first update.
  answer([&] { return screen->viewConfiguration() == CapIncreaseResultViewController::ViewConfiguration::success; });
  EXPECT_EQ(result(), screen) << "refreshed in place";
  EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401012")).size(), 1u);
  EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401011")).size(), 2u);
  EXPECT_EQ(screen->bannerView()->mainLabel()->text(), "The caps were updated.");
  EXPECT_EQ(screen->bannerView()->backgroundColor(), std::optional<ui::Color>(UIColorMerchant::MTPetrolBlueColor()));
  EXPECT_EQ(screen->actionButton()->titleForState(ui::ControlState::Normal), std::optional<std::string>("Done"));
  snapshot("cap-result-success");
  // Checked before the tap, so that the last expectation proves it was Done that closed the flow.
  ASSERT_TRUE(root_->presentedViewController());
  ASSERT_TRUE(ui::Interaction::tap(screen->actionButton()));
  settle();
  // Done triggers the cap screen's close button, whichever the opener or the tablet put there.
  EXPECT_FALSE(root_->presentedViewController());
}

// A cap a gateway answered (set or not behind it) whose deal cannot be read either is never told
// as failed: its outcome is not known, and the retry reads the option's cap first: set behind the
// gateway, it is done without a second send; still the cap before, it is sent once more.
TEST_P(CapIncreaseScreensTest, ACapAGatewayAnsweredIsNotKnownAndItsRetrySendsItOnce) {
  struct Case {
    const char* name;
    sandbox::Fault fault;
    // PUTs of option 401011 over both presses: 2 when the retry had to send, 1 when its look-up
    // found the cap set.
    std::size_t puts;
  };
  const Case cases[] = {{"a gateway's 503, not set", sandbox::Fault::withStatus(503), 2},
                        {"a gateway's 504 after the cap was set", sandbox::Fault::statusAfterHandling(504), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(storeDealDetails(kPastryBox));
    open(kPastryBox);
    sandbox().clearRequests();
    sandbox().script("PUT", capPath(kPastryBox, "401011"), c.fault);
    // The look-up after the doubtful answer fails as well, which leaves the cap not known. This
    // fault too serves one request, so the look-up that comes with Retry gets through.
    sandbox().script("GET", dealPath(kPastryBox), sandbox::Fault::withStatus(503));
    update();
    auto screen = result();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::notKnown);
    EXPECT_EQ(screen->bannerView()->mainLabel()->text(), "No answer came for some caps: they may have been updated.");
    EXPECT_EQ(screen->bannerView()->secondaryLabel()->text(), "Retry checks these caps first and sends only those not set.");
    EXPECT_EQ(screen->bannerView()->backgroundColor(), std::optional<ui::Color>(UIColorMerchant::MTOrangeColor()));
    auto unknown = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(
        screen->tableView()->cellForRow(ui::IndexPath::forRow(2, 0)));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->increaseLabel()->text(), "Not known whether this cap was updated");
    EXPECT_EQ(unknown->increaseLabel()->textColor(), UIColorMerchant::MTOrangeColor());
    EXPECT_EQ(screen->actionButton()->titleForState(ui::ControlState::Normal), std::optional<std::string>("Retry"));
    snapshot("cap-result-not-known");
    ASSERT_TRUE(ui::Interaction::tap(screen->actionButton()));
    answer([&] { return screen->viewConfiguration() == CapIncreaseResultViewController::ViewConfiguration::success; });
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401011")).size(), c.puts);
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401012")).size(), 1u);
    // Dismissed without animation and settled, so that the next pass can present from the root
    // again.
    root_->dismiss(false);
    settle();
  }
}

// A cap a gateway answered is settled by the option's cap at the back end before it is told: set
// behind the gateway, it is done; not set, it could not be updated, and the retry sets it once.
TEST_P(CapIncreaseScreensTest, ACapAGatewayAnsweredIsSettledByTheOptionsCap) {
  struct Case {
    const char* name;
    sandbox::Fault fault;
    CapIncreaseResultViewController::ViewConfiguration first;
    std::size_t puts;
  };
  // Unlike in the test before, the look-up works. With the cap found at 260 the update is a
  // success after one PUT. Found still at 200, 401011 has failed beside the accepted 401012, hence
  // someSuccess, and the retry makes a second PUT.
  const Case cases[] = {
      {"a gateway's 504 after the cap was set", sandbox::Fault::statusAfterHandling(504),
       CapIncreaseResultViewController::ViewConfiguration::success, 1},
      {"the answer lost after the cap was set", sandbox::Fault::dropAfterHandling(),
       CapIncreaseResultViewController::ViewConfiguration::success, 1},
      {"a gateway's 503, not set", sandbox::Fault::withStatus(503),
       CapIncreaseResultViewController::ViewConfiguration::someSuccess, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the caps back to 200 and 100, which the pass before raised; the login is done again
    // after it.
    sandbox().reset();
    logInBlueDoor();
    ASSERT_TRUE(storeDealDetails(kPastryBox));
    open(kPastryBox);
    sandbox().clearRequests();
    sandbox().script("PUT", capPath(kPastryBox, "401011"), c.fault);
    update();
    auto screen = result();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewConfiguration(), c.first);
    EXPECT_FALSE(sandbox().requests("GET", dealPath(kPastryBox)).empty()) << "the deal was read";
    if (c.first != CapIncreaseResultViewController::ViewConfiguration::success) {
      auto failed = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(
          screen->tableView()->cellForRow(ui::IndexPath::forRow(2, 0)));
      ASSERT_TRUE(failed);
      EXPECT_EQ(failed->increaseLabel()->text(), "This cap could not be updated");
      ASSERT_TRUE(ui::Interaction::tap(screen->actionButton()));
      answer([&] { return screen->viewConfiguration() == CapIncreaseResultViewController::ViewConfiguration::success; });
    }
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401011")).size(), c.puts);
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401012")).size(), 1u);
    root_->dismiss(false);
    settle();
  }
}

// A cap whose answer cannot tell, and a block up from its send on: the deal's look-up waits at the
// door for as long as the block holds, past the check's deadline too, and nothing is told
// meanwhile. Once the block is lifted the look-up goes and decides: the cap set is the update's
// success, sent once; the cap before, it could not be updated, and Retry sends it.
TEST_P(CapIncreaseScreensTest, ACapLookedUpUnderABlockIsSettledByTheOptionsCapOnceLifted) {
  const std::string option = "401011";  // cap 200: +30 % is 260
  // Each shared case gives the fault for the PUT, how long the block holds, and whether the cap
  // ends up set (done).
  for (const auto& c : feature_testing::kHeldLookUpCases) {
    SCOPED_TRACE(c.name);
    sandbox().reset();
    // The record of unsettled actions is shared by the whole process. An entry left by the pass
    // before could be taken for the merchant's own earlier update.
    KVUnsettledActions::shared().forgetAll();
    logInBlueDoor();
    ASSERT_TRUE(storeDealDetails(kPastryBox));
    open(kPastryBox);
    // Only this option: a second one's request would wait at the door beside the look-up.
    ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
    settle();
    sandbox().clearRequests();
    sandbox().script("PUT", capPath(kPastryBox, option), c.fault);
    ASSERT_TRUE(ui::Interaction::tap(screen_->actionButton()));
    // The block has to rise after the PUT has left and before the look-up goes: earlier, it would
    // hold the PUT itself at the door; later, there would be no look-up left to hold.
    auto block = feature_testing::raiseBlockOnItsWay(KVApplicationBlock::Kind::requiredUpdate, *performance_, "PUT",
                                                     capPath(kPastryBox, option));
    ASSERT_NO_FATAL_FAILURE(feature_testing::holdTheLookUpAtTheDoor(sandbox(), block, c.heldSeconds));
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, option)).size(), 1u) << "the cap reached the back end";
    EXPECT_TRUE(sandbox().requests("GET", dealPath(kPastryBox)).empty()) << "the deal not looked up under the block";
    // The message asks result() again because the banner can only be read if a screen did appear.
    EXPECT_FALSE(result()) << "no outcome told yet; told: "
                           << (result() ? result()->bannerView()->mainLabel()->text() : std::string());

    KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate);
    settle();  // the block's alert on its way out
    answer([&] { return result() != nullptr && !KXProgressHUD::isVisible(); });
    auto screen = result();
    ASSERT_TRUE(screen);
    // With the other option switched off, the result lists only this one, at row 1.
    auto row = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(
        screen->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(row);
    const std::string told = screen->bannerView()->mainLabel()->text();
    if (c.done) {
      EXPECT_EQ(screen->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::success) << told;
      EXPECT_EQ(row->increaseLabel()->text(), "+60 vouchers added");
    } else {
      // This is failure and not someSuccess, because the one option sent was not set.
      EXPECT_EQ(screen->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::failure) << told;
      EXPECT_EQ(row->increaseLabel()->text(), "This cap could not be updated");
    }
    finishRequestsInFlight();
    settle();
    EXPECT_FALSE(sandbox().requests("GET", dealPath(kPastryBox)).empty()) << "the deal looked up after the lift";
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, option)).size(), 1u);
    // Reads the cap from the sandbox's own records, afresh at each call, so the check does not
    // rely on what the screen says. A deal or option not found gives 0, which matches neither 200
    // nor 260.
    const auto capAtBackEnd = [&] {
      std::int64_t held = 0;
      for (const auto& deal : sandbox().data().snapshot().value("deals", foundation::Json::array())) {
        if (deal.value("id", "") != kPastryBox) continue;
        for (const auto& record : deal.value("options", foundation::Json::array())) {
          if (record.value("id", "") == option) held = record.value("cap", std::int64_t{0});
        }
      }
      return held;
    };
    EXPECT_EQ(capAtBackEnd(), c.done ? 260 : 200) << "the option's cap at the back end";
    if (!c.done) {
      // Not done: Retry sends it.
      ASSERT_TRUE(ui::Interaction::tap(screen->actionButton()));
      answer([&] { return screen->viewConfiguration() == CapIncreaseResultViewController::ViewConfiguration::success; });
      finishRequestsInFlight();
      EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, option)).size(), 2u);
      EXPECT_EQ(capAtBackEnd(), 260);
    }
    root_->dismiss(false);
    settle();
    screen_.reset();
  }
}

// A cap a gateway answered whose option the record shows at a cap that is neither the one asked
// nor the one before was set elsewhere meanwhile (another device): never told as this update's
// success nor as a failure to retry, but with the cap the record holds; nothing is sent over it.
TEST_P(CapIncreaseScreensTest, ACapSetElsewhereMeanwhileIsToldWithTheCapTheRecordHolds) {
  struct Case {
    const char* name;
    std::int64_t heldCap;
  };
  // The update asks for 260 and the editor saw 200. 300 lies above the cap asked and 230 below it,
  // and neither equals one of the two, so the look-up can read them neither as done nor as not
  // sent.
  const Case cases[] = {{"raised further elsewhere", 300}, {"raised less elsewhere", 230}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox().reset();
    logInBlueDoor();
    ASSERT_TRUE(storeDealDetails(kPastryBox));
    open(kPastryBox);
    sandbox().clearRequests();
    // Another device raises the cap; this update's request never reaches the back end.
    sandbox().data().update([&](foundation::Json& all) {
      // Changed after open(), so the editor still works from 200.
      for (auto& deal : all["deals"]) {
        if (deal.value("id", "") != kPastryBox) continue;
        for (auto& option : deal["options"]) {
          if (option.value("id", "") == "401011") option["cap"] = c.heldCap;
        }
      }
    });
    // The 503 comes without the PUT being handled; otherwise 260 would overwrite the other
    // device's cap and there would be nothing left to detect.
    sandbox().script("PUT", capPath(kPastryBox, "401011"), sandbox::Fault::withStatus(503));
    update();
    auto screen = result();
    ASSERT_TRUE(screen);
    // Option 401012 was accepted in the same update, yet the banner tells the change elsewhere: it
    // takes precedence over a success.
    EXPECT_EQ(screen->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::changedElsewhere);
    EXPECT_EQ(screen->bannerView()->mainLabel()->text(), "A cap was changed elsewhere meanwhile");
    EXPECT_EQ(screen->bannerView()->secondaryLabel()->text(),
              "Nothing was sent over it. Check the deal before you raise it again.");
    auto changed = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(
        screen->tableView()->cellForRow(ui::IndexPath::forRow(2, 0)));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->increaseLabel()->text(), "Changed elsewhere: the cap is now " + std::to_string(c.heldCap));
    EXPECT_EQ(changed->increaseLabel()->textColor(), UIColorMerchant::MTOrangeColor());
    // The button is Done and not Retry, because sending again would overwrite the other device's
    // cap.
    EXPECT_EQ(screen->actionButton()->titleForState(ui::ControlState::Normal), std::optional<std::string>("Done"));
    snapshot(std::string("cap-result-changed-") + std::to_string(c.heldCap));
    ASSERT_TRUE(ui::Interaction::tap(screen->actionButton()));
    settle();
    EXPECT_EQ(root_->presentedViewController(), nullptr) << "Done closes the flow";
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401011")).size(), 1u);
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, "401012")).size(), 1u);
    std::int64_t held = 0;
    for (const auto& deal : sandbox().data().snapshot().value("deals", foundation::Json::array())) {
      if (deal.value("id", "") != kPastryBox) continue;
      for (const auto& option : deal.value("options", foundation::Json::array())) {
        if (option.value("id", "") == "401011") held = option.value("cap", std::int64_t{0});
      }
    }
    EXPECT_EQ(held, c.heldCap) << "the other device's cap stands";
  }
}

// A cap update left not known is the merchant's own, whichever screen presses next: the cap link
// opened again on a screen that still shows the cap before, and a larger increase asked. The look-up
// finds the earlier update's cap: told as the merchant's own earlier update, made, and the new
// one, worked out from a cap it replaced, is not sent over it. The cap before found, the new one
// goes; another cap found is still another's change.
struct EarlierCapCase {
  const char* name;
  sandbox::Fault fault;                        // the first update's answer (its look-up fails too)
  std::optional<std::int64_t> elsewhere;       // a cap another device set after it
  CapIncreaseResultViewController::ViewConfiguration next;
  const char* rowText;
  // PUTs of the option over both presses: 1 when the second press sent nothing.
  std::size_t puts;
  // The option's cap at the back end once both presses are told.
  std::int64_t held;
};

// Both presses start from 200; the first asks for 260, the second for 300. Found at 260, the cap
// is the first press's own and nothing more goes out; found at 200, the 300 is sent; found at 230,
// it is neither the cap before nor one the merchant asked for.
const EarlierCapCase kEarlierCapCases[] = {
    {"the earlier update made", sandbox::Fault::statusAfterHandling(504), std::nullopt,
     CapIncreaseResultViewController::ViewConfiguration::earlierUpdateMade, "Your earlier update set this cap to 260", 1,
     260},
    {"the earlier update never reached", sandbox::Fault::withStatus(503), std::nullopt,
     CapIncreaseResultViewController::ViewConfiguration::success, "+100 vouchers added", 2, 300},
    {"another device's cap after the earlier one never reached", sandbox::Fault::withStatus(503), 230,
     CapIncreaseResultViewController::ViewConfiguration::changedElsewhere, "Changed elsewhere: the cap is now 230", 1,
     230},
};

TEST_P(CapIncreaseScreensTest, TheMerchantsOwnEarlierUpdateFoundIsToldAsTheirsNotAsAnothers) {
  const std::string option = "401011";  // cap 200: +30 % is 260, +50 % is 300
  for (const auto& c : kEarlierCapCases) {
    SCOPED_TRACE(c.name);
    sandbox().reset();
    // Cleared at the start of a pass only. Within the pass, the entry the first press leaves must
    // last until the second, or 260 would look like another device's change.
    KVUnsettledActions::shared().forgetAll();
    logInBlueDoor();
    ASSERT_TRUE(storeDealDetails(kPastryBox));
    open(kPastryBox);
    // Only this option: the other one is not the matter here.
    ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
    settle();
    sandbox().clearRequests();
    sandbox().script("PUT", capPath(kPastryBox, option), c.fault);
    // Both the answer and its look-up fail, so the first update stays unsettled.
    sandbox().script("GET", dealPath(kPastryBox), sandbox::Fault::withStatus(503));
    update();
    ASSERT_TRUE(result());
    ASSERT_EQ(result()->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::notKnown);
    // The second press comes from a newly opened module, so what it knows of the first update
    // cannot come from the old screen.
    root_->dismiss(false);
    settle();
    screen_.reset();

    if (c.elsewhere) {
      sandbox().data().update([&](foundation::Json& all) {
        for (auto& deal : all["deals"]) {
          if (deal.value("id", "") != kPastryBox) continue;
          for (auto& held : deal["options"]) {
            if (held.value("id", "") == option) held["cap"] = *c.elsewhere;
          }
        }
      });
    }
    // The link opened again: the store still shows the cap before; 50 % asked this time.
    open(kPastryBox);
    // A newly opened editor has every option switched on again, so the other one has to be
    // switched off a second time.
    ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
    settle();
    ASSERT_TRUE(ui::Interaction::tap(screen_->percentTextField()));
    ASSERT_TRUE(ui::Interaction::deleteBackward(2));
    ASSERT_TRUE(ui::Interaction::type("50"));
    settle();
    // 50 % of 200: the editor still works from the old cap, also in the case where the back end is
    // already at 260.
    ASSERT_EQ(screen_->vouchersTextField()->text(), "100");
    update();
    auto screen = result();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewConfiguration(), c.next);
    auto row = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(
        screen->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->increaseLabel()->text(), c.rowText);
    if (c.next == CapIncreaseResultViewController::ViewConfiguration::earlierUpdateMade) {
      EXPECT_EQ(screen->bannerView()->mainLabel()->text(), "Your earlier cap update went through");
      // The row shows the cap found, 260, not the 300 asked for.
      EXPECT_EQ(row->currentLabel()->text(), "99 sold of 260");
      EXPECT_EQ(screen->actionButton()->titleForState(ui::ControlState::Normal), std::optional<std::string>("Done"));
      snapshot("cap-result-earlier");
    }
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, option)).size(), c.puts);
    std::int64_t held = 0;
    for (const auto& deal : sandbox().data().snapshot().value("deals", foundation::Json::array())) {
      if (deal.value("id", "") != kPastryBox) continue;
      for (const auto& record : deal.value("options", foundation::Json::array())) {
        if (record.value("id", "") == option) held = record.value("cap", std::int64_t{0});
      }
    }
    EXPECT_EQ(held, c.held);
    root_->dismiss(false);
    settle();
    screen_.reset();
  }
}

// The cap link handed again while an update is still out, and "Update cap" pressed again: nothing
// is sent, and the screen that pressed again tells the first update's answer once it comes.
struct CapMeanwhileCase {
  const char* name;
  sandbox::Fault fault;  // the first update's answer, late
  // Whether the GET after the lost answer fails too.
  bool lookUpFails;
  CapIncreaseResultViewController::ViewConfiguration told;
};

// A delayed request still sets the cap, while a dropped one does not, so the look-up finds 200 and
// the update has failed. With the look-up failing as well, the outcome stays not known.
const CapMeanwhileCase kCapMeanwhileCases[] = {
    {"the caps set", sandbox::Fault::delay(0.3), false, CapIncreaseResultViewController::ViewConfiguration::success},
    {"the answer lost, the cap read as not set", sandbox::Fault::drop(0.3), false,
     CapIncreaseResultViewController::ViewConfiguration::failure},
    {"the answer lost, the deal unreadable", sandbox::Fault::drop(0.3), true,
     CapIncreaseResultViewController::ViewConfiguration::notKnown},
};

TEST_P(CapIncreaseScreensTest, ASecondPressWhileTheUpdateIsOutSendsNothingAndTellsItsAnswer) {
  const std::string option = "401011";
  for (const auto& c : kCapMeanwhileCases) {
    SCOPED_TRACE(c.name);
    sandbox().reset();
    KVUnsettledActions::shared().forgetAll();
    logInBlueDoor();
    ASSERT_TRUE(storeDealDetails(kPastryBox));
    open(kPastryBox);
    ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
    settle();
    sandbox().clearRequests();
    sandbox().script("PUT", capPath(kPastryBox, option), c.fault);
    if (c.lookUpFails) sandbox().script("GET", dealPath(kPastryBox), sandbox::Fault::withStatus(503));
    // Tapped directly, since update() would wait for the result and the update must still be out.
    ASSERT_TRUE(ui::Interaction::tap(screen_->actionButton()));
    settle();
    ASSERT_FALSE(result()) << "still out";
    // Dismissing the screen does not stop the update: the second press is told its answer.
    root_->dismiss(false);
    settle();

    open(kPastryBox);
    ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
    settle();
    // This press sends nothing, yet it shows progress and ends on a result screen like a first
    // one.
    update();
    auto screen = result();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewConfiguration(), c.told);
    finishRequestsInFlight();
    settle();
    EXPECT_EQ(sandbox().requests("PUT", capPath(kPastryBox, option)).size(), 1u) << "sent once";
    root_->dismiss(false);
    settle();
    screen_.reset();
  }
}

// "Update cap" pressed again while the first update is still out waits for the first's answer
// within a bound, and the bound is on the door's clock: a block that holds the first's look-up for
// five minutes uses none of it, whether the merchant pressed again before the block came or right
// after it went. Nothing is told under the block; after the lift the first's one look-up decides
// for both presses (the cap not set: it could not be updated), and nothing is sent again.
struct SecondPressBoundCase {
  const char* name;
  // When true, the second press comes after the lift, with the first's look-up on its way; when
  // false, before the block rises.
  bool againAfterTheLift;
};

const SecondPressBoundCase kSecondPressBoundCases[] = {
    {"pressed again before the block", false},
    {"pressed again right after the lift, the first's look-up out", true},
};

TEST_P(CapIncreaseScreensTest, ASecondPressWaitsForTheFirstOnTheDoorsClock) {
  const std::string option = "401011";
  for (const auto& c : kSecondPressBoundCases) {
    SCOPED_TRACE(c.name);
    sandbox().reset();
    KVUnsettledActions::shared().forgetAll();
    logInBlueDoor();
    ASSERT_TRUE(storeDealDetails(kPastryBox));
    // Opens the editor, leaves only option 401011 on and presses the button without waiting for a
    // result. An ASSERT inside returns from the lambda only, so the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    const auto pressFromAnOpenedScreen = [&] {
      open(kPastryBox);
      ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
      settle();
      ASSERT_TRUE(ui::Interaction::tap(screen_->actionButton()));
      settle();
    };
    const std::string cap = capPath(kPastryBox, option);
    // The first update's answer waits until the block is up, and then never comes.
    sandbox().script("PUT", cap, sandbox::Fault::heldThenDropped());
    ASSERT_NO_FATAL_FAILURE(pressFromAnOpenedScreen());
    // The PUT must have arrived before the block rises, or the block would hold it at the door.
    // Clearing the requests after that leaves the first PUT out of the list, so an empty list at
    // the end means no second send.
    ASSERT_TRUE(waitFor([&] { return sandbox().heldRequests(cap) == 1; })) << "the first update on its way";
    ASSERT_FALSE(result()) << "still out";
    sandbox().clearRequests();
    if (!c.againAfterTheLift) {
      root_->dismiss(false);
      settle();
      ASSERT_NO_FATAL_FAILURE(pressFromAnOpenedScreen());
      EXPECT_FALSE(result()) << "waits for the first";
    }

    // The block comes; the first's answer is lost under it, and its look-up waits at the door.
    Alert::setActiveModalViewControllerProvider({});
    auto block = raiseBlock(KVApplicationBlock::Kind::requiredUpdate);
    // Released only now, so that the answer is lost with the block up and the look-up that follows
    // is the one held.
    sandbox().releaseHeld(cap);
    // 300 seconds are the five minutes that must not use up the second press's wait.
    ASSERT_NO_FATAL_FAILURE(feature_testing::holdTheLookUpAtTheDoor(sandbox(), block, 300));
    EXPECT_FALSE(result()) << "nothing told under the block; told: "
                           << (result() ? result()->bannerView()->mainLabel()->text() : std::string());

    // The look-up goes with the lift, and its answer comes when the test lets it.
    sandbox().script("GET", dealPath(kPastryBox), sandbox::Fault::held());
    // The held GET is scripted before the lift, since the look-up leaves once the block is gone.
    // Holding its answer keeps the first update open long enough for the second press to come in
    // between.
    KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate);
    settle();  // the block's alert on its way out
    ASSERT_TRUE(waitFor([&] { return sandbox().heldRequests(dealPath(kPastryBox)) == 1; }))
        << "the first's look-up goes after the lift";
    if (c.againAfterTheLift) {
      root_->dismiss(false);
      settle();
      ASSERT_NO_FATAL_FAILURE(pressFromAnOpenedScreen());
    }
    EXPECT_FALSE(result()) << "waits for the first's look-up";
    // Both presses wait on this one answer.
    sandbox().releaseHeld();
    answer([&] { return result() != nullptr && !KXProgressHUD::isVisible(); });
    auto screen = result();
    ASSERT_TRUE(screen);
    // The first PUT was dropped without being handled, so the look-up finds the cap still at 200.
    // The screen of the second press tells that failure as its own.
    EXPECT_EQ(screen->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::failure)
        << screen->bannerView()->mainLabel()->text();
    finishRequestsInFlight();
    settle();
    EXPECT_TRUE(sandbox().requests("PUT", cap).empty()) << "nothing sent again";
    EXPECT_EQ(sandbox().requests("GET", dealPath(kPastryBox)).size(), 1u) << "the first's one look-up decided";
    root_->dismiss(false);
    settle();
    screen_.reset();
  }
}

// One cap refused and the other not known: some failed, not all (the other may have been set).
TEST_P(CapIncreaseScreensTest, ARefusedCapBesideOneNotKnownIsNoFailureOfAll) {
  ASSERT_TRUE(storeDealDetails(kPastryBox));
  open(kPastryBox);
  // This cap is set behind the 504, but the failing look-up cannot show it, so it is not known;
  // the other one is refused outright.
  sandbox().script("PUT", capPath(kPastryBox, "401011"), sandbox::Fault::statusAfterHandling(504));
  sandbox().script("PUT", capPath(kPastryBox, "401012"), sandbox::Fault::withStatus(500, R"({"error":"down"})"));
  sandbox().script("GET", dealPath(kPastryBox), sandbox::Fault::withStatus(503));
  update();
  auto screen = result();
  ASSERT_TRUE(screen);
  // failure would claim that nothing was set, which the unknown cap does not allow; beside a
  // refused cap, notKnown gives way to someSuccess.
  EXPECT_EQ(screen->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::someSuccess);
  EXPECT_EQ(screen->bannerView()->mainLabel()->text(), "Some caps could not be updated.");
  EXPECT_EQ(screen->actionButton()->titleForState(ui::ControlState::Normal), std::optional<std::string>("Retry"));
}

TEST_P(CapIncreaseScreensTest, EveryOptionRejectedIsAFailureAndExcludedOptionsAreLeftOut) {
  ASSERT_TRUE(storeDealDetails(kPastryBox));
  open(kPastryBox);
  // Row 0 is 401012, so 401011 alone is sent and its 409 makes the whole update a failure.
  ASSERT_TRUE(ui::Interaction::tap(optionRow(0)->selectedButton()));
  settle();
  sandbox().script("PUT", capPath(kPastryBox, "401011"), sandbox::Fault::withStatus(409, R"({"error":"no"})"));
  update();
  auto screen = result();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->viewConfiguration(), CapIncreaseResultViewController::ViewConfiguration::failure);
  EXPECT_EQ(screen->bannerView()->mainLabel()->text(), "The caps could not be updated. Please try again.");
  EXPECT_EQ(screen->bannerView()->secondaryLabel()->text(), "");
  ASSERT_EQ(screen->tableView()->numberOfRows(0), 2) << "the deal and the one option sent";
  // A result with one option uses the single-option cell, though the deal itself has two.
  EXPECT_EQ(screen->tableView()->cellForRow(ui::IndexPath::forRow(1, 0))->reuseIdentifier(), "ruid_single_optionResult");
  EXPECT_TRUE(sandbox().requests("PUT", capPath(kPastryBox, "401012")).empty());
  snapshot("cap-result-failure");
}

TEST_P(CapIncreaseScreensTest, ADealMissingFromTheStoreShowsTheInlineError) {
  // No storeDealDetails comes before, so the interactor's fetch fails. The module opens all the
  // same, with the error text in place of the controls.
  open(kSourdough);
  EXPECT_FALSE(screen_->errorView()->isHidden());
  EXPECT_EQ(screen_->errorLabel()->text(), "Something went wrong. Please try again.");
  EXPECT_TRUE(screen_->tableView()->isHidden());
  EXPECT_TRUE(screen_->amountsView()->isHidden());
  EXPECT_TRUE(screen_->actionButton()->isHidden());
  EXPECT_TRUE(sandbox().requests().size() > 0);
  snapshot("cap-error");
}

TEST_P(CapIncreaseScreensTest, ADealWithOneOptionUsesTheSingleOptionRow) {
  ASSERT_TRUE(storeDealDetails(kSourdough));
  open(kSourdough);
  ASSERT_EQ(screen_->tableView()->numberOfRows(0), 2);
  EXPECT_EQ(optionRow(0)->reuseIdentifier(), "ruid_single_option");
  // 38 of 40 sold: +12 at 30 %.
  EXPECT_EQ(optionRow(0)->increaseLabel()->text(), "+12 vouchers");
  snapshot("cap-single-option");
}

// The proposal fills the two figures; only a figure the merchant typed and has not sent keeps
// the editor from Escape (and the idiom). The proposal itself, or a field only clicked, leaves
// with Escape as with Close.
TEST_P(CapIncreaseScreensTest, OnlyAFigureTypedKeepsTheEditorFromEscapeNotTheProposal) {
  struct Case {
    const char* name;
    bool vouchers;
    // nullptr leaves the field alone, an empty string clicks it without typing, and other text is
    // typed into it.
    const char* typed;
    bool stays;
  };
  for (const Case& c : {Case{"the proposal as it came", false, nullptr, false},
                        Case{"a field clicked, nothing typed", true, "", false},
                        Case{"a percentage typed", false, "5", true}, Case{"a number typed", true, "7", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(storeDealDetails(kPastryBox));
    // Cleared before open(), so the check at the end covers every request from the opening on.
    sandbox().clearRequests();
    open(kPastryBox);
    auto navigation = screen_->navigationController();
    ASSERT_TRUE(navigation && root_->presentedViewController() == navigation);
    auto field = c.vouchers ? screen_->vouchersTextField() : screen_->percentTextField();
    ASSERT_FALSE(field->text().empty()) << "filled by the proposal";
    if (c.typed) {
      ASSERT_TRUE(ui::Interaction::tap(field));
      ASSERT_TRUE(field->isFirstResponder());
      if (*c.typed) {
        ASSERT_TRUE(ui::Interaction::typeKeys(c.typed));
      }
    }
    // Escape is handled in every case; what differs is whether the editor is still presented
    // afterwards.
    EXPECT_TRUE(ui::Interaction::pressEscape());
    settle();
    EXPECT_EQ(root_->presentedViewController() == navigation, c.stays);
    if (c.stays) {
      auto& app = ui::Application::shared();
      std::string refused;
      // The typed figure also stops a switch between phone and tablet, and the reason is written
      // to the string.
      EXPECT_FALSE(app.switchIdiom(&refused));
      EXPECT_NE(refused.find("typed text"), std::string::npos) << refused;
    }
    if (root_->presentedViewController()) root_->dismiss(false);
    settle();
    for (const auto& request : sandbox().requests()) EXPECT_EQ(request.method, "GET") << request.path << ": nothing sent";
    screen_.reset();
  }
}

// Runs each TEST_P of the fixture once as a phone and once as a tablet.
INSTANTIATE_TEST_SUITE_P(Idioms, CapIncreaseScreensTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

// The option row and the bar on their own.
TEST(CapIncreaseBarTest, ProgressIsKeptWithinTheBarAndFillsBetweenTheCaps) {
  auto bar = std::make_shared<CapIncreaseBarView>(ui::Rect(0, 0, 100, 10));
  bar->setProgressValue(1.7);
  EXPECT_EQ(bar->progressValue(), 1.0);
  bar->setProgressValue(-0.2);
  EXPECT_EQ(bar->progressValue(), 0.0);
  // Half of a bar 100 wide gives 46 rather than 50, because the end caps take part of the width.
  bar->setProgressValue(0.5);
  EXPECT_EQ(bar->calcualtePercentage(), 46.0);
}

}  // namespace
}  // namespace growth_test

namespace growth_test {
namespace {

class RecordingCellDelegate : public CapIncreaseOptionTableViewCellDelegate {
 public:
  void cellSelected(CapIncreaseOptionTableViewCell&, bool selected) override { heard.push_back(selected); }
  std::vector<bool> heard;
};

class CapIncreaseRowTest : public GrowthSandboxTest {
 protected:
  // Makes the cell without a table, so awakeFromNib and the frame have to be seen to by hand
  // before a test sets the row up.
  std::shared_ptr<CapIncreaseOptionTableViewCell> makeRow() {
    auto cell = std::make_shared<CapIncreaseOptionTableViewCell>("ruid_option");
    cell->awakeFromNib();
    cell->setFrame(ui::Rect(0, 0, 375, CapIncreaseOptionTableViewCell::kHeight));
    return cell;
  }
};

TEST_F(CapIncreaseRowTest, EachLookShowsItsFiguresAndAReusedRowLosesTheFailureColour) {
  auto cell = makeRow();
  // The option's figures come as sold, cap, increase, with the sales before the cap, unlike in
  // makeDeal. The done row counts the increase in, so 40 sold of 50 + 10 fills two thirds of the
  // bar.
  cell->setupDone(CapIncreaseOptionDO("o", "O", 40, 50, 10, IncreaseStatus::done));
  EXPECT_EQ(cell->currentLabel()->text(), "40 sold of 60, new cap");
  EXPECT_EQ(cell->increaseLabel()->text(), "+10 vouchers added");
  EXPECT_NEAR(cell->progressView()->progressValue(), 2.0 / 3.0, 1e-6);

  // A cap of 0 cannot be divided by: the 5 sales over it fill the bar, and the set-up after this
  // one, with no sales, leaves it empty.
  cell->setupEditable(CapIncreaseOptionDO("o", "O", 5, 0, 0, IncreaseStatus::pending), {});
  EXPECT_EQ(cell->progressView()->progressValue(), 1.0) << "sales over a cap of 0 fill the bar";
  EXPECT_EQ(cell->increaseLabel()->text(), "");
  EXPECT_TRUE(cell->selectedButton()->isSelected());
  cell->setupEditable(CapIncreaseOptionDO("o", "O", 0, 0, 0, IncreaseStatus::excluded), {});
  EXPECT_EQ(cell->progressView()->progressValue(), 0.0);
  EXPECT_FALSE(cell->selectedButton()->isSelected());

  cell->setupFailed(CapIncreaseOptionDO("o", "O", 3, 10, 3, IncreaseStatus::failed));
  EXPECT_EQ(cell->increaseLabel()->textColor(), UIColorMerchant::MTRedColor());
  // Without this reset the failure's red would stay on a cell the table hands out again for
  // another option.
  cell->prepareForReuse();
  EXPECT_EQ(cell->increaseLabel()->textColor(), UIColorMerchant::MTKolvaneGreenColor());
}

TEST_F(CapIncreaseRowTest, TheCheckButtonTogglesAndTellsTheDelegate) {
  showRoot();
  auto cell = makeRow();
  root_->view()->addSubview(cell);
  auto delegate = std::make_shared<RecordingCellDelegate>();
  cell->setupEditable(CapIncreaseOptionDO("o", "O", 3, 10, 3, IncreaseStatus::pending), delegate);
  settle();
  ASSERT_TRUE(ui::Interaction::tap(cell->selectedButton()));
  ASSERT_TRUE(ui::Interaction::tap(cell->selectedButton()));
  // A pending option starts selected, so the first tap switches it off and the second on again.
  EXPECT_EQ(delegate->heard, (std::vector<bool>{false, true}));
  EXPECT_TRUE(cell->selectedButton()->isSelected());
}

TEST_F(CapIncreaseRowTest, TheBannerColoursAndTextsFollowTheOutcome) {
  auto banner = std::make_shared<CapIncreaseBannerView>(ui::Rect(0, 0, 375, CapIncreaseBannerView::kHeight));
  banner->setupWithStatus(CapIncreaseBannerViewStatus::success, std::string("Main"), std::string("More"));
  EXPECT_EQ(banner->backgroundColor(), std::optional<ui::Color>(UIColorMerchant::MTPetrolBlueColor()));
  EXPECT_EQ(banner->imageView()->iconIdentifier(), "\uE612");
  // The same banner is set up again without a second text; the old "More" must go, and the label
  // ends empty.
  banner->setupWithStatus(CapIncreaseBannerViewStatus::failure, std::string("Main"), std::nullopt);
  EXPECT_EQ(banner->backgroundColor(), std::optional<ui::Color>(UIColorMerchant::MTRedColor()));
  EXPECT_EQ(banner->imageView()->iconIdentifier(), "\uE600");
  EXPECT_EQ(banner->secondaryLabel()->text(), "");
}

}  // namespace
}  // namespace growth_test
