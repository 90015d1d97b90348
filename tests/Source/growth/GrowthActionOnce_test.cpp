#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVMessageAPIClient.h"
#include "Source/growth/Unpause/UnpausePresenter.h"
#include "Source/growth/Unpause/UnpauseSuccessViewController.h"
#include "Source/growth/Unpause/UnpauseViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTModuleBuilder.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/NavigationController.h"
#include "tests/Source/growth/GrowthTestSupport.h"
#include "tests/Source/growth/UnpauseTestSupport.h"
#include "tests/support/HeldLookUp.h"
#include "tests/support/PressAgain.h"
#include "tests/support/UnsureOutcome.h"

// An un-pause goes out once per press the merchant meant: Return held on the button (the
// system's auto-repeat, or whole presses as a tool sends them) and a second click that comes
// after the answer, while the success slides in, send nothing more.

namespace growth_test {
namespace {

using feature_testing::kNotThroughCases;
using feature_testing::kPressAgainCases;
using feature_testing::PressAgain;

class GrowthActionOnceTest : public UnpauseScreensTest {
 protected:
  void TearDown() override {
    unpause_.reset();
    UnpauseScreensTest::TearDown();
  }
  // The demo's state again (Harbour Coffee's deal paused), Harbour Coffee logged in and its
  // un-pause screen shown with the deal.
  std::shared_ptr<UnpauseViewController> showUnpauseOfThePausedDeal() {
    sandbox().reset();
    logInHarbourCoffee();
    return showUnpauseScreen();
  }
  // The un-pause screen shown anew, over the back end as it is.
  std::shared_ptr<UnpauseViewController> showUnpauseScreen() {
    const bool fetched = messagesFetched();
    EXPECT_TRUE(fetched) << "the messages";
    if (!fetched) return nullptr;
    unpause_ = unpauseModule<UnpausePresenter>([] { return true; });
    unpause_->showUnpauseScreen();
    settle();
    auto screen = unpauseScreen();
    EXPECT_TRUE(screen) << "the un-pause screen";
    if (!screen) return nullptr;
    answer([&] { return screen->unpauseDO() != nullptr; });
    return screen;
  }
  // Un-pause pressed and confirmed, and what it brought on screen.
  void pressUnpause(const std::shared_ptr<UnpauseViewController>& screen) {
    ASSERT_TRUE(ui::Interaction::tap(screen->unpauseButton()));
    settle();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    answer([&] {
      return !KXProgressHUD::isVisible() && (ui::Interaction::visibleAlert() ||
                                             std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow()));
    });
  }
  // "Result not known" on screen, dismissed.
  void dismissResultNotKnown() {
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString("general_error_general_error_outcome_unknown")));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    settle();
  }
  // The demo's record of the deal, and the same record put in its place.
  foundation::Json dealAtBackEnd() {
    for (const auto& deal : sandbox().data().snapshot().value("deals", foundation::Json::array())) {
      if (deal.value("id", "") == kCoffeeFlight) return deal;
    }
    return foundation::Json::object();
  }
  void putDealAtBackEnd(const foundation::Json& record) {
    sandbox().data().updateKeepingVouchers([&](foundation::Json& all) {
      for (auto& deal : all["deals"]) {
        if (deal.value("id", "") == kCoffeeFlight) deal = record;
      }
    });
  }
  // The index of the first request from `from` on that is `method` on `path` (none: the largest).
  std::size_t firstRequest(std::size_t from, const std::string& method, const std::string& path) {
    const auto requests = sandbox().requests();
    for (std::size_t r = from; r < requests.size(); ++r) {
      if (requests[r].method == method && requests[r].path == path) return r;
    }
    return std::numeric_limits<std::size_t>::max();
  }
  // A second request sent by now is in.
  void letLateOnesIn() {
    settle();
    finishRequestsInFlight();
    settle();
  }
  // Late requests in and whatever they brought dismissed; then the flow ends on its success.
  void expectTheSuccessAfterLateOnes() {
    letLateOnesIn();
    for (int i = 0; i < 3 && ui::Interaction::visibleAlert(); ++i) {
      ui::Interaction::chooseAlertAction(0);
      settle();
    }
    letLateOnesIn();
    EXPECT_TRUE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "the success";
  }
  // The flow closed, for the next case.
  void closeTheFlow() {
    root_->dismiss(false);
    settle();
    unpause_.reset();
  }

  std::shared_ptr<UnpausePresenter> unpause_;
};

// The un-pause: "Unpause" asks to confirm, and the confirmation sends it; the key held on after
// that, or a second click on "Unpause", sends it no second time.
TEST_P(GrowthActionOnceTest, AnUnpauseIsSentOncePerConfirmedPress) {
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  for (const auto& c : kPressAgainCases) {
    SCOPED_TRACE(c.name);
    auto screen = showUnpauseOfThePausedDeal();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(root_->presentedViewController()));
    const std::size_t before = sandbox().requests("POST", unpausePath).size();
    feature_testing::pressFirst(screen->unpauseButton(), c.again);
    settle();
    ASSERT_TRUE(ui::Interaction::visibleAlert()) << "asked to confirm";
    if (c.again == PressAgain::Click) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    } else {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return)) << "the confirmation's preferred button";
    }
    feature_testing::pressAgain(screen->unpauseButton(), c.again, 3);
    ASSERT_TRUE(waitFor([&] { return sandbox().requests("POST", unpausePath).size() > before && !KXProgressHUD::isVisible(); }));
    feature_testing::pressAgain(screen->unpauseButton(), c.again, 12);
    expectTheSuccessAfterLateOnes();
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size() - before, 1u);
    closeTheFlow();
  }
}

// An un-pause that did not go through lets the merchant press "Unpause" again once the alert is
// dismissed: confirmed, it goes out once more, and only once. A refusal is told as one; a
// gateway's answer is checked against the deal first, and the deal still paused tells it was not
// done.
TEST_P(GrowthActionOnceTest, AnUnpauseThatDidNotGoThroughTakesTheNextPress) {
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  for (const auto& c : kNotThroughCases) {
    SCOPED_TRACE(c.name);
    auto screen = showUnpauseOfThePausedDeal();
    ASSERT_TRUE(screen);
    sandbox().script("POST", unpausePath, sandbox::Fault::withStatus(c.status, R"({"error":"no"})"));
    feature_testing::pressFirst(screen->unpauseButton(), c.again);
    settle();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    answer([&] { return ui::Interaction::visibleAlert() && !KXProgressHUD::isVisible(); });
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString("error_request_fail_retry_title")));
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 1u);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    settle();
    ASSERT_EQ(unpauseScreen(), screen);
    if (c.again != PressAgain::Click) {
      ASSERT_EQ(ui::Interaction::focusedView(), screen->unpauseButton()) << "the focus stays on the button";
    }
    feature_testing::pressAgain(screen->unpauseButton(), c.again, 1);
    settle();
    ASSERT_TRUE(ui::Interaction::visibleAlert()) << "the press after the failure asks to confirm again";
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    feature_testing::pressAgain(screen->unpauseButton(), c.again, 3);
    ASSERT_TRUE(waitFor([&] { return sandbox().requests("POST", unpausePath).size() == 2u && !KXProgressHUD::isVisible(); }));
    feature_testing::pressAgain(screen->unpauseButton(), c.again, 9);
    expectTheSuccessAfterLateOnes();
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 2u);
    closeTheFlow();
  }
}

// An un-pause whose answer cannot tell (a gateway's 503, the answer lost) is settled by the deal's
// own record before anything is told: selling again, it is the merchant's success at once; still
// paused, it was not done and the next press does it; when the record cannot be read either,
// "Result not known", and the press after it that draws a 409 for a deal that sells is the
// success too. The deal is un-paused once.
TEST_P(GrowthActionOnceTest, AnUnpauseWhoseAnswerCannotTellIsSettledByTheDeal) {
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  const std::string dealPath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight;
  for (const auto& c : feature_testing::kUnsureActionCases) {
    SCOPED_TRACE(c.name);
    auto screen = showUnpauseOfThePausedDeal();
    ASSERT_TRUE(screen);
    sandbox().script("POST", unpausePath, c.fault);
    if (c.lookUpFails) sandbox().script("GET", dealPath, sandbox::Fault::withStatus(503));
    ASSERT_TRUE(ui::Interaction::tap(screen->unpauseButton()));
    settle();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    answer([&] {
      return !KXProgressHUD::isVisible() && (ui::Interaction::visibleAlert() ||
                                             std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow()));
    });
    if (c.firstTitleKey) {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString(c.firstTitleKey)));
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      ASSERT_EQ(unpauseScreen(), screen);
      ASSERT_TRUE(ui::Interaction::tap(screen->unpauseButton()));
      settle();
      ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
      answer([&] {
        return !KXProgressHUD::isVisible() && (ui::Interaction::visibleAlert() ||
                                               std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow()));
      });
    }
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "nothing told but the success";
    EXPECT_TRUE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "the success";
    letLateOnesIn();
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), c.posts);
    bool selling = false;
    for (const auto& deal : sandbox().data().snapshot().value("deals", foundation::Json::array())) {
      if (deal.value("id", "") == kCoffeeFlight) selling = deal.value("status", "") == "launched" && !deal.value("canBeUnpaused", true);
    }
    EXPECT_TRUE(selling) << "the deal sells again";
    closeTheFlow();
  }
}

// An un-pause whose answer cannot tell, and a block up from its send on: the deal's look-up waits
// at the door for as long as the block holds, past the check's deadline too, and nothing is told
// meanwhile. Once the block is lifted the look-up goes and decides: the deal selling is the
// success, sent once; still paused, the un-pause was not done (Retry), and the next press sends it.
TEST_P(GrowthActionOnceTest, AnUnpauseLookedUpUnderABlockIsSettledByTheDealOnceLifted) {
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  const std::string dealPath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight;
  for (const auto& c : feature_testing::kHeldLookUpCases) {
    SCOPED_TRACE(c.name);
    // An earlier case's un-pause left not known would be looked up before this one is sent.
    KVUnsettledActions::shared().forgetAll();
    auto screen = showUnpauseOfThePausedDeal();
    ASSERT_TRUE(screen);
    const foundation::Json paused = dealAtBackEnd();
    sandbox().script("POST", unpausePath, c.fault);
    const std::size_t readsBefore = sandbox().requests("GET", dealPath).size();
    ASSERT_TRUE(ui::Interaction::tap(screen->unpauseButton()));
    settle();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
    auto block = feature_testing::raiseBlockOnItsWay(KVApplicationBlock::Kind::requiredUpdate, *performance_, "POST",
                                                     unpausePath);
    ASSERT_NO_FATAL_FAILURE(feature_testing::holdTheLookUpAtTheDoor(sandbox(), block, c.heldSeconds));
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 1u) << "the un-pause reached the back end";
    EXPECT_EQ(sandbox().requests("GET", dealPath).size(), readsBefore) << "the deal not looked up under the block";
    EXPECT_FALSE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "no success told yet";

    KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate);
    settle();  // the block's alert on its way out
    answer([&] {
      return !KXProgressHUD::isVisible() && (feature_testing::toldBesides(block) ||
                                             std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow()));
    });
    if (c.done) {
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr)
          << "nothing told but the success; told: " << feature_testing::shownAlertTitle();
      EXPECT_TRUE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "the success";
    } else {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString("error_request_fail_retry_title")));
      letLateOnesIn();
      EXPECT_EQ(dealAtBackEnd(), paused) << "the deal still paused";
      EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 1u);
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      ASSERT_EQ(unpauseScreen(), screen);
      // Not done: the next press sends it.
      ASSERT_NO_FATAL_FAILURE(pressUnpause(screen));
      EXPECT_TRUE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "the success";
    }
    letLateOnesIn();
    EXPECT_GT(sandbox().requests("GET", dealPath).size(), readsBefore) << "the deal looked up after the lift";
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), c.done ? 1u : 2u);
    const foundation::Json deal = dealAtBackEnd();
    EXPECT_TRUE(deal.value("status", "") == "launched" && !deal.value("canBeUnpaused", true)) << "the deal sells again";
    for (int i = 0; i < 3 && ui::Interaction::visibleAlert(); ++i) {
      ui::Interaction::chooseAlertAction(0);
      settle();
    }
    closeTheFlow();
  }
}

// An un-pause left not known belongs to the app, not to the screen: the un-pause screen opened
// anew looks the deal up before it sends. Selling by then (the offer read before the back end's
// list caught up), it is the success with nothing sent; still paused, the un-pause goes once
// more, after the look-up.
struct UnpauseLookFirstCase {
  const char* name;
  sandbox::Fault fault;  // the first send's answer (the look-up after it fails too)
  std::size_t posts;
};

const UnpauseLookFirstCase kUnpauseLookFirstCases[] = {
    {"the un-pause made", sandbox::Fault::statusAfterHandling(503), 1},
    {"the un-pause never reached", sandbox::Fault::withStatus(503), 2},
};

TEST_P(GrowthActionOnceTest, AnUnpauseLeftNotKnownIsLookedUpFirstFromTheScreenOpenedAnew) {
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  const std::string dealPath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight;
  for (const auto& c : kUnpauseLookFirstCases) {
    SCOPED_TRACE(c.name);
    auto screen = showUnpauseOfThePausedDeal();
    ASSERT_TRUE(screen);
    const foundation::Json paused = dealAtBackEnd();
    sandbox().script("POST", unpausePath, c.fault);
    sandbox().script("GET", dealPath, sandbox::Fault::withStatus(503));
    ASSERT_NO_FATAL_FAILURE(pressUnpause(screen));
    ASSERT_NO_FATAL_FAILURE(dismissResultNotKnown());
    closeTheFlow();

    // The offer, read before the back end's list showed the deal selling, opens the screen again.
    const foundation::Json held = dealAtBackEnd();
    putDealAtBackEnd(paused);
    screen = showUnpauseScreen();
    ASSERT_TRUE(screen);
    putDealAtBackEnd(held);
    const std::size_t before = sandbox().requests().size();
    ASSERT_NO_FATAL_FAILURE(pressUnpause(screen));
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "nothing told but the success";
    EXPECT_TRUE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "the success";
    letLateOnesIn();
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), c.posts);
    const std::size_t lookUp = firstRequest(before, "GET", dealPath);
    EXPECT_NE(lookUp, std::numeric_limits<std::size_t>::max()) << "the deal looked up";
    const std::size_t post = firstRequest(before, "POST", unpausePath);
    if (post != std::numeric_limits<std::size_t>::max()) {
      EXPECT_LT(lookUp, post) << "looked up before it goes again";
    }
    closeTheFlow();
  }
}

// The un-pause's own 409: the press after "Result not known" looks the deal up first; a look-up
// that still reads it paused (a read not up to date yet) lets the un-pause go again, and the 409
// it draws for a deal that sells (by the first press) is the merchant's success, not a refusal.
TEST_P(GrowthActionOnceTest, TheConflictOfTheMerchantsOwnSecondUnpauseIsItsSuccess) {
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  const std::string dealPath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight;
  auto screen = showUnpauseOfThePausedDeal();
  ASSERT_TRUE(screen);
  const foundation::Json paused = dealAtBackEnd();
  sandbox().script("POST", unpausePath, sandbox::Fault::statusAfterHandling(503));
  sandbox().script("GET", dealPath, sandbox::Fault::withStatus(503));
  ASSERT_NO_FATAL_FAILURE(pressUnpause(screen));
  ASSERT_NO_FATAL_FAILURE(dismissResultNotKnown());
  ASSERT_EQ(unpauseScreen(), screen);

  // The look-up reads the deal as it was before the first press.
  const foundation::Json stale = {{"id", kCoffeeFlight},
                                  {"title", paused.value("title", "")},
                                  {"status", paused.value("status", "")},
                                  {"merchantDealStatus", paused.value("merchantDealStatus", "")},
                                  {"canRaiseCap", false},
                                  {"canBeUnpaused", true}};
  sandbox().script("GET", dealPath, sandbox::Fault::withStatus(200, stale.dump()));
  const std::size_t before = sandbox().requests().size();
  ASSERT_NO_FATAL_FAILURE(pressUnpause(screen));
  letLateOnesIn();
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "no refusal told";
  EXPECT_TRUE(std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow())) << "the success";
  const auto posts = sandbox().requests("POST", unpausePath);
  ASSERT_EQ(posts.size(), 2u) << "the un-pause went again, and drew the conflict";
  EXPECT_LT(firstRequest(before, "GET", dealPath), firstRequest(before, "POST", unpausePath));
  closeTheFlow();
}

INSTANTIATE_TEST_SUITE_P(Idioms, GrowthActionOnceTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

}  // namespace
}  // namespace growth_test
