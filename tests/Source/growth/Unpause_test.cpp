#include <gtest/gtest.h>

#include <memory>

#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/growth/Unpause/UnpauseDataManager.h"
#include "Source/growth/Unpause/UnpauseInteractor.h"
#include "Source/backend/model/KVMessage.h"
#include "Source/growth/Unpause/UnpauseDealDO.h"
#include "Source/growth/Unpause/UnpauseObjectCreator.h"
#include "Source/growth/Unpause/UnpausePresenter.h"
#include "Source/growth/Unpause/UnpauseSuccessViewController.h"
#include "Source/growth/Unpause/UnpauseViewController.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/MTModuleBuilder.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/InAppNotification.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationEvents.h"
#include "platform/ui/TouchRouter.h"
#include "tests/Source/growth/GrowthTestSupport.h"
#include "tests/Source/growth/UnpauseTestSupport.h"
#include "tests/support/ScopedLogSink.h"

namespace growth_test {
namespace {

// The presenter, counting the check's answers so that a test can start the banner's delay exactly.
class ObservedUnpausePresenter : public UnpausePresenter {
 public:
  void didRequestCheckUnpausableDeal() override {
    ++checks;
    UnpausePresenter::didRequestCheckUnpausableDeal();
  }
  void didFailRequestCheckUnpausableDealWithError(const UnpauseError& error) override {
    ++checks;
    UnpausePresenter::didFailRequestCheckUnpausableDealWithError(error);
  }
  int checks = 0;
};

class UnpauseFlowTest : public UnpauseScreensTest {
 protected:
  // The block and the alerts' host go with the test, however it ends.
  struct BlockLift {
    ~BlockLift() {
      KVApplicationBlock::reset();
      Alert::discardWaitingAlerts();
      Alert::setActiveModalViewControllerProvider({});
    }
  };
  // A block's alert goes over whatever the window shows, until the returned guard goes.
  [[nodiscard]] std::unique_ptr<BlockLift> blockOverTheWindow() {
    Alert::setActiveModalViewControllerProvider([this] {
      auto top = root_;
      while (top && top->presentedViewController()) top = top->presentedViewController();
      return top;
    });
    return std::make_unique<BlockLift>();
  }
  void TearDown() override {
    presenter_.reset();
    UnpauseScreensTest::TearDown();
  }

  // The presenter as the messages manager keeps it, with the messages fetched and stored.
  void makePresenter() {
    ASSERT_TRUE(messagesFetched());
    ASSERT_TRUE(MTRouterModules::hasPresenterClass("UnpausePresenter"));
    presenter_ = unpauseModule<ObservedUnpausePresenter>([this] { return safe_; });
  }
  // A check, its answer and the banner's delay.
  void checkAndWaitForBanner() {
    const int before = presenter_->checks;
    presenter_->eventHandleUnpauseMessage();
    ASSERT_TRUE(waitFor([&] { return presenter_->checks > before; })) << "the check was not answered";
    foundation::RunLoop::main().drain();
  }
  std::size_t acks(const std::string& merchantPath, const std::string& message) {
    return sandbox().requests("PUT", merchantPath + "/messages/" + message).size();
  }
  // The banner is on screen (in the window, slid in).
  bool bannerShown() {
    auto banner = presenter_->unpauseBanner();
    return banner && banner->notificationVisible() && banner->notificationView() &&
           banner->notificationView()->superview();
  }
  // Taps the banner and waits for the screen's deal.
  std::shared_ptr<UnpauseViewController> openFromBanner() {
    checkAndWaitForBanner();
    settle(3.0);
    EXPECT_TRUE(bannerShown());
    presenter_->unpauseBanner()->didTapActionButton();
    settle();
    auto screen = unpauseScreen();
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    answer([&] { return screen->unpauseDO() != nullptr; });
    return screen;
  }

  std::shared_ptr<ObservedUnpausePresenter> presenter_;
  bool safe_ = true;
};

TEST_P(UnpauseFlowTest, TheBannerComesThreeSecondsAfterASuccessfulCheckAndGivesWayToARedemption) {
  logInHarbourCoffee();
  makePresenter();
  checkAndWaitForBanner();
  EXPECT_EQ(sandbox().requests("GET", std::string(kHarbourCoffeePath) + "/deals").size(), 2u);
  settle(2.9);
  EXPECT_FALSE(presenter_->unpauseBanner());
  settle(0.1);
  ASSERT_TRUE(bannerShown());
  auto bannerView = presenter_->unpauseBanner()->notificationView();
  EXPECT_EQ(bannerView->titleLabel()->text(), "Your deal is paused.\nTap to sell it again");
  settle(0.5);  // slid in
  // The in-application banner: light, 360 pt and centred on the tablet, the window's width on
  // the phone, in the key window.
  const auto frame = bannerView->frame();
  const double windowWidth = bannerView->window()->bounds().size.width;
  EXPECT_EQ(frame.origin.y, 0);
  EXPECT_EQ(frame.size.width, isPad() ? InAppNotification::kPadWidth : windowWidth);
  EXPECT_EQ(frame.origin.x, (windowWidth - frame.size.width) / 2);
  ASSERT_TRUE(bannerView->backgroundColor());
  EXPECT_GT(bannerView->backgroundColor()->red + bannerView->backgroundColor()->green + bannerView->backgroundColor()->blue, 2.4)
      << "a light banner";
  snapshot("unpause-banner");

  MTNotificationManager::postRedemptionFlowStrated();
  settle();
  EXPECT_FALSE(bannerShown());
  EXPECT_TRUE(presenter_->unpauseBanner()) << "the offer is kept";
  // A second successful check during the redemption keeps the banner hidden.
  checkAndWaitForBanner();
  settle(3.0);
  EXPECT_FALSE(bannerShown());
  MTNotificationManager::postRedemptionFlowExited();
  settle();
  EXPECT_TRUE(bannerShown());
  EXPECT_EQ(acks(kHarbourCoffeePath, kUnpauseMessage), 0u);

  MTNotificationManager::postMerchantDidChangeNotification();
  settle();
  EXPECT_FALSE(presenter_->unpauseBanner()) << "a merchant change ends the offer";
}

TEST_P(UnpauseFlowTest, TheBannerWaitsWhileTheRouterDoesNotAllowIt) {
  logInHarbourCoffee();
  makePresenter();
  safe_ = false;
  checkAndWaitForBanner();
  settle(3.0);
  ASSERT_TRUE(presenter_->unpauseBanner());
  EXPECT_FALSE(bannerShown());
  settle(30);
  EXPECT_FALSE(bannerShown()) << "held while the dashboard is covered (the tour)";
  // The cover goes (the tour's dismissal finishes, which the platform says): the offer comes
  // without another check.
  safe_ = true;
  foundation::NotificationCenter::defaultCenter().post(ui::kPresentationDidEndNotification);
  settle(0.5);
  EXPECT_TRUE(bannerShown()) << "shown once nothing covers the dashboard";
  EXPECT_EQ(presenter_->checks, 1);
  checkAndWaitForBanner();
  settle(3.0);
  EXPECT_TRUE(bannerShown()) << "a later check keeps it";
  // A tap while a screen covers the root hides the banner without opening anything.
  safe_ = false;
  presenter_->unpauseBanner()->didTapActionButton();
  settle();
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_TRUE(sx_->clicks.empty());
}

// The banner stays until dismissed and covers the top of the screen (the bar's Settings and Help
// on the phone): the mouse drags it away upwards, or Escape sends it, and what it covered is
// reached again; neither opens the un-pause screen.
TEST_P(UnpauseFlowTest, AnUpwardMouseDragOrEscapeSendsTheBannerAwayAndUncoversTheBar) {
  logInHarbourCoffee();
  makePresenter();
  const double width = window_->bounds().size.width;
  auto settings = ui::Button::create(ui::ButtonType::System);
  settings->setFrame({width / 2 - 40, 20, 80, 44});
  int settingsPressed = 0;
  settings->addTarget(nullptr, [&](ui::Control&) { ++settingsPressed; }, ui::ControlEvent::TouchUpInside);
  root_->view()->addSubview(settings);
  auto covered = [&] {
    auto hit = window_->hitTest(settings->convertPointTo(settings->bounds().center(), window_.get()));
    return hit && hit != settings;
  };
  for (const std::string way : {"mouse", "Escape"}) {
    SCOPED_TRACE(way);
    checkAndWaitForBanner();
    settle(3.0);
    ASSERT_TRUE(bannerShown());
    EXPECT_TRUE(covered()) << "the banner lies over the bar";
    if (way == "mouse") {
      // Pressed on the text and dragged to the window's top edge.
      auto label = presenter_->unpauseBanner()->notificationView()->titleLabel();
      const ui::Point from = label->convertPointTo(label->bounds().center(), window_.get());
      ui::TouchRouter mouse;
      mouse.began(window_, from);
      for (int i = 1; i <= 6; ++i) {
        settle(0.02);
        mouse.moved({from.x, from.y * (6 - i) / 6});
      }
      mouse.ended({from.x, 0});
    } else {
      EXPECT_TRUE(ui::Interaction::pressEscape());
    }
    settle();
    EXPECT_FALSE(bannerShown());
    EXPECT_FALSE(covered());
    EXPECT_TRUE(ui::Interaction::tap(settings));
  }
  EXPECT_EQ(settingsPressed, 2);
  EXPECT_FALSE(root_->presentedViewController()) << "no un-pause screen";
  EXPECT_TRUE(sx_->clicks.empty()) << "a dismissal is not a click on the offer";
}

// A press on the banner that reaches it as a block comes (here the required update) builds no
// screen, tries none over the block and asks the back end for nothing.
TEST_P(UnpauseFlowTest, TheBannersPressUnderABlockOpensNothing) {
  const auto lift = blockOverTheWindow();
  logInHarbourCoffee();
  makePresenter();
  checkAndWaitForBanner();
  settle(3.0);
  ASSERT_TRUE(bannerShown());
  auto block = Alert::initWithTitle(std::string("Blocked"), std::string("This version can no longer be used."),
                                    std::nullopt, {}, std::vector<std::string>{"Update"}, {});
  ASSERT_TRUE(KVApplicationBlock::show(KVApplicationBlock::Kind::requiredUpdate, block));
  settle();
  // Shown, or first in line behind the banner that is up: either way it holds the application.
  ASSERT_TRUE(KVApplicationBlock::isUp());
  const auto before = sandbox().requests().size();
  std::vector<std::string> attempts;
  ScopedLogSink log([&attempts](foundation::LogLevel, const std::string& line) {
    if (line.find("Attempt to present") != std::string::npos) attempts.push_back(line);
  });
  presenter_->unpauseBanner()->didTapActionButton();
  settle();
  log.end();
  EXPECT_EQ(attempts, std::vector<std::string>{});
  EXPECT_FALSE(unpauseScreen());
  EXPECT_FALSE(presenter_->viewController()) << "built under the block";
  EXPECT_TRUE(KVApplicationBlock::isUp());
  EXPECT_EQ(sandbox().requests().size(), before);
}

TEST_P(UnpauseFlowTest, AMerchantWithALiveDealGetsNoBannerAndTheMessageIsAcknowledged) {
  logInBlueDoor();
  bool fetched = false;
  KVAPI::messageClient()->getMessagesPage(1, 25, [&](const auto&, const auto&) { fetched = true; });
  ASSERT_TRUE(waitFor([&] { return fetched; }));
  // As the messages manager hands the message over, knowing only the router's protocol.
  auto module = MTRouterModules::presenterWithConfiguredDependencies("UnpausePresenter");
  auto handler = std::dynamic_pointer_cast<MTUnpauseMessageHandlerProtocol>(module);
  ASSERT_TRUE(handler);
  std::dynamic_pointer_cast<UnpausePresenter>(module)->setSafetyCheck([] { return true; });
  handler->setMessageUUID(std::string("7002"));
  handler->eventHandleUnpauseMessage();
  const std::string blueDoor = std::string("v2/merchants/") + kBlueDoorUUID;
  answer([&] { return acks(blueDoor, "7002") == 1u; });
  settle(5);
  EXPECT_FALSE(std::dynamic_pointer_cast<UnpausePresenter>(module)->unpauseBanner());
  // Only the live count was asked: the un-pausable list is not needed.
  EXPECT_EQ(sandbox().requests("GET", blueDoor + "/deals").size(), 1u);
}

TEST_P(UnpauseFlowTest, ConfirmedUnpauseShowsTheOverlayThenTheSuccessScreenAndAcknowledges) {
  logInHarbourCoffee();
  makePresenter();
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  auto deal = screen->unpauseDO();
  EXPECT_EQ(deal->dealUUID(), kCoffeeFlight);
  EXPECT_EQ(screen->dealCard()->statusLabel()->text(), "Paused");
  EXPECT_EQ(screen->dealCard()->titleLabel()->text(), "Coffee Tasting Flight for Two at Harbour Coffee");
  EXPECT_EQ(screen->dealCard()->figureTitle(0)->text(), "SOLD");
  EXPECT_EQ(screen->dealCard()->figureText(0)->text(), "94");
  EXPECT_EQ(screen->dealCard()->figureText(1)->text(), "23");
  EXPECT_EQ(screen->dealCard()->figureText(2)->text(), "$1,428.80");
  EXPECT_EQ(screen->dealCard()->figureText(3)->text(), "2") << "its positive reviews";
  EXPECT_EQ(screen->dealCard()->locationLabel()->text().rfind("Seattle  \u2022  ", 0), 0u);
  EXPECT_EQ(screen->unpauseTitle()->text(), "Sell your paused deal again");
  if (!isPad()) {
    EXPECT_EQ(screen->dealCardWidth(), screen->view()->bounds().size.width - 34);
  }
  snapshot("unpause-screen");

  ASSERT_TRUE(ui::Interaction::tap(screen->unpauseButton()));
  settle();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Unpause this deal?"));
  const std::string message = alert->message().value_or("");
  EXPECT_EQ(message.rfind(deal->title() + "\n\nSeattle  \u2022  ", 0), 0u) << message;
  EXPECT_NE(message.find("\n\nBy unpausing you agree"), std::string::npos) << message;
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->preferredAction(), alert->actions().front());
  snapshot("unpause-confirm");

  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
  EXPECT_TRUE(KXProgressHUD::isVisible());
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  answer([&] { return std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow()) != nullptr; });
  EXPECT_FALSE(KXProgressHUD::isVisible());
  EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 1u);
  answer([&] { return acks(kHarbourCoffeePath, kUnpauseMessage) == 1u; });
  auto success = std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow());
  ASSERT_TRUE(success);
  EXPECT_EQ(success->congratulationsLabel()->text(), "Your deal is selling again");
  EXPECT_TRUE(success->prefersFloatingActionViewHidden());
  snapshot("unpause-success");

  EXPECT_EQ(sx_->clicks, (std::vector<SXClick>{{"unpause_banner", "unpause_banner", std::nullopt},
                                               {"unpause_actions", "unpause_unpause", std::nullopt},
                                               {"unpause_confirmation", "unpause_unpause", std::nullopt}}));
  ASSERT_TRUE(ui::Interaction::tap(success->returnButton()));
  settle();
  EXPECT_FALSE(root_->presentedViewController());
}

// The confirmation and the "Why not now?" sheet take their turn with the application's other
// alerts: asked for while another is up, each comes once that one has been answered, instead of
// being refused under it and lost.
TEST_P(UnpauseFlowTest, TheConfirmationAndTheSheetWaitForAnAlertThatIsUp) {
  logInHarbourCoffee();
  makePresenter();
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  auto deal = screen->unpauseDO();
  ASSERT_TRUE(deal);
  struct Case {
    const char* name;
    std::function<void()> ask;
    const char* title;
    const char* answer;
    bool screenStays;
  };
  const std::vector<Case> cases = {
      {"confirmation", [&] { presenter_->eventUnpauseWithDeal(deal); }, "Unpause this deal?", "Cancel", true},
      {"not now", [&] { presenter_->eventNotNowWithDeal(deal, screen->notNowButton()); }, "Why not now?",
       "I'm not ready yet", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Another alert of the application comes up over the screen (the status check's, say) ...
    Alert::initWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"))->showFrom(screen);
    // ... in the same pass as the screen's button asks for its own.
    c.ask();
    settle();
    auto up = ui::Interaction::visibleAlert();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->alertTitle(), std::optional<std::string>("Update")) << "one at a time";
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
    settle();
    auto asked = ui::Interaction::visibleAlert();
    ASSERT_TRUE(asked) << "it comes in its turn";
    EXPECT_EQ(asked->alertTitle(), std::optional<std::string>(c.title));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(c.answer));
    settle();
    EXPECT_EQ(unpauseScreen() != nullptr, c.screenStays);
  }
}

TEST_P(UnpauseFlowTest, AFailedUnpauseOffersARetryThatSendsItAgain) {
  logInHarbourCoffee();
  makePresenter();
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  // Refused by the back end itself (a gateway's 503 would leave the outcome unknown).
  sandbox().script("POST", unpausePath, sandbox::Fault::withStatus(500, R"({"error":"busy"})"));
  ASSERT_TRUE(ui::Interaction::tap(screen->unpauseButton()));
  settle();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
  answer([&] { return ui::Interaction::visibleAlert() && ui::Interaction::visibleAlert()->alertTitle() ==
                                                              std::optional<std::string>("Something went wrong"); });
  EXPECT_FALSE(KXProgressHUD::isVisible());
  auto alert = ui::Interaction::visibleAlert();
  EXPECT_EQ(alert->message(), std::optional<std::string>("The request could not be completed. Please try again."));
  snapshot("unpause-failed");
  EXPECT_EQ(acks(kHarbourCoffeePath, kUnpauseMessage), 0u);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Retry"));
  answer([&] { return std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow()) != nullptr; });
  EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 2u);
  answer([&] { return acks(kHarbourCoffeePath, kUnpauseMessage) == 1u; });
}

TEST_P(UnpauseFlowTest, AKeptPresenterAsksForTheMerchantOfTheMoment) {
  logInBlueDoor();
  presenter_ = MTModuleBuilder::build<ObservedUnpausePresenter>();
  presenter_->setSafetyCheck([] { return true; });
  // Another login while the messages manager keeps the presenter.
  logInHarbourCoffee();
  checkAndWaitForBanner();
  EXPECT_EQ(sandbox().requests("GET", std::string(kHarbourCoffeePath) + "/deals").size(), 2u);
  EXPECT_TRUE(sandbox().requests("GET", std::string("v2/merchants/") + kBlueDoorUUID + "/deals").empty());
}

TEST_P(UnpauseFlowTest, AnAcceptedUnpauseOfADealNoLongerStoredIsStillASuccess) {
  logInHarbourCoffee();
  makePresenter();
  // The reviews count fails: the deal shows without its figure.
  sandbox().script("GET", std::string(kHarbourCoffeePath) + "/ugc/reviews", sandbox::Fault::withStatus(500, "{}"));
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->dealCard()->figureText(3)->text(), "-");
  auto stored = KVDeal::fetchWithIdentifier(std::string(kCoffeeFlight));
  ASSERT_TRUE(stored);
  stored->deleteEntity();
  ASSERT_TRUE(ui::Interaction::tap(screen->unpauseButton()));
  settle();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Unpause"));
  answer([&] { return std::dynamic_pointer_cast<UnpauseSuccessViewController>(topOfFlow()) != nullptr; });
  EXPECT_FALSE(ui::Interaction::visibleAlert()) << "no error for an accepted un-pause";
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 1u);
  answer([&] { return acks(kHarbourCoffeePath, kUnpauseMessage) == 1u; });
}

TEST_P(UnpauseFlowTest, NotReadyClosesTheScreenAndKeepsTheMessageForLater) {
  logInHarbourCoffee();
  makePresenter();
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ui::Interaction::tap(screen->notNowButton()));
  settle();
  auto sheet = ui::Interaction::visibleAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::ActionSheet);
  EXPECT_EQ(sheet->alertTitle(), std::optional<std::string>("Why not now?"));
  EXPECT_FALSE(sheet->message());
  ASSERT_EQ(sheet->actions().size(), 2u);
  EXPECT_EQ(sheet->actions()[1]->style(), ui::AlertActionStyle::Destructive);
  snapshot("unpause-not-now");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("I'm not ready yet"));
  settle();
  EXPECT_TRUE(KVBasicStore::boolForKey(UnpausePresenter::kRemindKey));
  EXPECT_FALSE(root_->presentedViewController());
  settle(2);
  EXPECT_EQ(acks(kHarbourCoffeePath, kUnpauseMessage), 0u);
  EXPECT_EQ(sx_->clicks.back(), (SXClick{"unpause_declination", "unpause_not_ready", std::nullopt}));
}

// Escape leaves the screen without an answer, on either idiom: nothing is stored, acknowledged or
// tracked as a choice, and the offer comes again with a later fetch.
TEST_P(UnpauseFlowTest, EscapeLeavesTheScreenAnsweringNothing) {
  logInHarbourCoffee();
  KVBasicStore::setNilNumber(foundation::Json(), UnpausePresenter::kRemindKey);
  makePresenter();
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  settle(2);
  const std::size_t sent = sandbox().requestCount();
  const auto clicks = sx_->clicks.size();
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
  settle(2);
  EXPECT_FALSE(ui::Interaction::visibleAlert()) << "no question asked";
  EXPECT_FALSE(root_->presentedViewController()) << "the screen has gone";
  EXPECT_FALSE(KVBasicStore::boolForKey(UnpausePresenter::kRemindKey));
  EXPECT_EQ(sandbox().requestCount(), sent);
  EXPECT_EQ(acks(kHarbourCoffeePath, kUnpauseMessage), 0u);
  EXPECT_EQ(sx_->clicks.size(), clicks);
}

// "Why not now?" can be left without an answer: Escape, or a tap beside the sheet (beside the
// pop-over on the tablet), closes it choosing nothing. The screen stays, nothing is stored and
// nothing is sent; "Not now" asks again.
TEST_P(UnpauseFlowTest, WhyNotNowGoesWithEscapeOrATapOutsideChoosingNothing) {
  logInHarbourCoffee();
  // No answer stored from before.
  KVBasicStore::setNilNumber(foundation::Json(), UnpausePresenter::kRemindKey);
  ASSERT_FALSE(KVBasicStore::boolForKey(UnpausePresenter::kRemindKey));
  makePresenter();
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  settle(2);
  enum class Way { Escape, TapOutside };
  for (const Way way : {Way::Escape, Way::TapOutside}) {
    SCOPED_TRACE(way == Way::Escape ? "Escape" : "a tap outside");
    ASSERT_TRUE(ui::Interaction::tap(screen->notNowButton()));
    settle();
    ASSERT_TRUE(ui::Interaction::visibleAlert());
    const std::size_t sent = sandbox().requestCount();
    const auto clicks = sx_->clicks.size();
    if (way == Way::Escape) {
      EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
    } else {
      EXPECT_TRUE(ui::Interaction::tapOutside());
    }
    settle();
    EXPECT_FALSE(ui::Interaction::visibleAlert());
    EXPECT_EQ(unpauseScreen(), screen) << "the screen stays";
    EXPECT_EQ(topOfFlow(), screen);
    EXPECT_FALSE(KVBasicStore::boolForKey(UnpausePresenter::kRemindKey));
    EXPECT_EQ(sx_->clicks.size(), clicks) << "no answer tracked";
    settle(2);
    EXPECT_EQ(sandbox().requestCount(), sent) << "nothing sent";
  }
  // Asked again, it answers as before.
  ASSERT_TRUE(ui::Interaction::tap(screen->notNowButton()));
  settle();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("I'm not ready yet"));
  settle();
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_TRUE(KVBasicStore::boolForKey(UnpausePresenter::kRemindKey));
  EXPECT_EQ(acks(kHarbourCoffeePath, kUnpauseMessage), 0u);
}

TEST_P(UnpauseFlowTest, DoNotFeatureAgainAcknowledgesAndCloses) {
  logInHarbourCoffee();
  makePresenter();
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ui::Interaction::tap(screen->notNowButton()));
  settle();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Don't feature this deal again"));
  answer([&] { return acks(kHarbourCoffeePath, kUnpauseMessage) == 1u; });
  EXPECT_FALSE(root_->presentedViewController());
}

// A block that comes while "Why not now?" is up goes over it at once; its answer, even reached
// under the block, sends nothing to the marketplace. Once lifted, the sheet is there again and
// its answer goes.
TEST_P(UnpauseFlowTest, TheSheetsAnswerUnderABlockSendsNothing) {
  const auto lift = blockOverTheWindow();
  logInHarbourCoffee();
  makePresenter();
  auto screen = openFromBanner();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ui::Interaction::tap(screen->notNowButton()));
  settle();
  auto sheet = ui::Interaction::visibleAlert();
  ASSERT_TRUE(sheet);
  auto block = Alert::initWithTitle(std::string("Blocked"), std::string("This version can no longer be used."),
                                    std::nullopt, {}, std::vector<std::string>{"Update"}, {});
  ASSERT_TRUE(KVApplicationBlock::show(KVApplicationBlock::Kind::requiredUpdate, block));
  settle();
  EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller()) << "the block waits behind the sheet";

  const std::string doNotFeature = "Don't feature this deal again";
  for (const auto& action : sheet->actions()) {
    if (action->title() == doNotFeature) action->handler()(*action);
  }
  answer([] { return true; });
  settle();
  EXPECT_EQ(acks(kHarbourCoffeePath, kUnpauseMessage), 0u) << "an answer went to the marketplace under the block";

  ASSERT_TRUE(KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate));
  settle();
  EXPECT_EQ(ui::Interaction::visibleAlert(), sheet) << "the sheet is there again";
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(doNotFeature));
  answer([&] { return acks(kHarbourCoffeePath, kUnpauseMessage) == 1u; });
}

TEST_P(UnpauseFlowTest, ADetailFailureShowsTheAlertWhoseCancelClosesTheScreen) {
  logInHarbourCoffee();
  makePresenter();
  checkAndWaitForBanner();
  settle(3.0);
  ASSERT_TRUE(bannerShown());
  // By the time the screen asks, the deal is live again: criteria not met, the message goes.
  sandbox().script("GET", std::string(kHarbourCoffeePath) + "/deals",
                   sandbox::Fault::withStatus(200, R"({"deals":[],"pagination":{"total":1,"page":1,"per_page":1}})"));
  presenter_->unpauseBanner()->didTapActionButton();
  settle();
  auto screen = unpauseScreen();
  ASSERT_TRUE(screen);
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_FALSE(screen->errorView()->isHidden());
  // A tap on a button before any deal arrived does nothing.
  screen->unpauseButtonPressed();
  EXPECT_EQ(ui::Interaction::visibleAlert()->actions().size(), 1u);
  answer([&] { return acks(kHarbourCoffeePath, kUnpauseMessage) == 1u; });
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
  settle();
  EXPECT_FALSE(root_->presentedViewController());
}

// The offer is up when a payment and, a second later, a happy review come in (each push is
// announced, then its channel shows its banner): the push does not end the offer; it gives their
// banners their turns, each for its whole 3 s, comes back after them and stays until answered.
TEST_P(UnpauseFlowTest, TheOfferGivesThePushesBannersTheirTurnAndComesBackAfterThem) {
  logInHarbourCoffee();
  makePresenter();
  checkAndWaitForBanner();
  settle(3.0);
  ASSERT_TRUE(bannerShown());
  const auto offer = presenter_->unpauseBanner();
  auto push = [](const std::string& text) {
    MTNotificationManager::postAppDidReceiveNotification();
    auto banner = std::make_shared<InAppNotification>();
    banner->setupNotificationWithTitle(text, "ic_payment", [] {}, nullptr);
    banner->showNotificationWithAutohide(true);
    return banner;
  };
  auto payment = push("You received a payment");
  settle(InAppNotification::kSlideDuration);
  EXPECT_FALSE(bannerShown()) << "it gave the payment its turn";
  EXPECT_TRUE(payment->notificationVisible() && !payment->notificationHeld());
  settle(1);
  auto review = push("A customer left you a review");
  settle(InAppNotification::kAutohideDelay);
  EXPECT_FALSE(payment->notificationVisible());
  EXPECT_TRUE(review->notificationVisible() && !review->notificationHeld()) << "the review's turn";
  EXPECT_FALSE(bannerShown());
  settle(InAppNotification::kAutohideDelay + 2 * InAppNotification::kSlideDuration);
  EXPECT_FALSE(review->notificationVisible());
  EXPECT_EQ(presenter_->unpauseBanner(), offer) << "the offer is kept";
  EXPECT_TRUE(bannerShown()) << "and comes back after them";
  settle(30);
  EXPECT_TRUE(bannerShown()) << "until it is answered";
  EXPECT_EQ(acks(kHarbourCoffeePath, kUnpauseMessage), 0u);
}

INSTANTIATE_TEST_SUITE_P(Idioms, UnpauseFlowTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

// The display object's texts.
class UnpauseDealDOTest : public GrowthSandboxTest {
 protected:
  void TearDown() override {
    foundation::Locale::setCurrent(std::nullopt);
    foundation::TimeZone::setSystem(std::nullopt);
    GrowthSandboxTest::TearDown();
  }
};

TEST_F(UnpauseDealDOTest, FormattingJoinsWhatIsThereAndShowsDashesForWhatIsNot) {
  foundation::Locale::setCurrent(std::string("en_US"));
  // The date shows in the merchant's zone: 2 January already from UTC+12 on.
  foundation::TimeZone::setSystem("UTC");
  const auto date = foundation::Date::fromTimeIntervalSince1970(1767268800);  // 1 Jan 2026, noon UTC
  UnpauseDealDO full("d", "Brunch", std::string("Chicago"), date, 1234, 5, 178350, std::string("USD"), 12);
  full.format();
  EXPECT_EQ(full.formattedLocationAndDate(), std::optional<std::string>("Chicago  \u2022  Jan 1, 2026"));
  EXPECT_EQ(full.formattedUnpauseConfirmationMessage(), std::optional<std::string>("Brunch\n\nChicago  \u2022  Jan 1, 2026"));
  EXPECT_EQ(full.formattedRecommends(), std::optional<std::string>("12"));
  EXPECT_NE(full.formattedTotalEarned().value_or("-"), "-");

  UnpauseDealDO bare("d", "Brunch", std::nullopt, std::nullopt, 0, 0, std::nullopt, std::string("USD"), 0);
  bare.format();
  EXPECT_EQ(bare.formattedLocationAndDate(), std::optional<std::string>(""));
  EXPECT_EQ(bare.formattedUnpauseConfirmationMessage(), std::optional<std::string>("Brunch"));
  EXPECT_EQ(bare.formattedTotalEarned(), std::optional<std::string>("-"));
  EXPECT_EQ(bare.formattedRecommends(), std::optional<std::string>("-"));

  UnpauseDealDO dateOnly("d", "Brunch", std::nullopt, date, 0, 0, 100, std::nullopt, std::nullopt);
  dateOnly.format();
  EXPECT_EQ(dateOnly.formattedLocationAndDate(), std::optional<std::string>("Jan 1, 2026"));
  EXPECT_EQ(dateOnly.formattedTotalEarned(), std::optional<std::string>("-"));
}

TEST(UnpauseErrorTest, OnlyTheFailedUnpauseOffersARetryAndItsRetryNeedsARecoverer) {
  EXPECT_EQ(UnpauseError::codeFromRawValue(8), std::optional<UnpauseError::Code>(UnpauseError::unpausableCriteriaNotMet));
  EXPECT_FALSE(UnpauseError::codeFromRawValue(9));
  const auto plain = UnpauseError::requestDealsErrorWithError(std::make_shared<const foundation::DomainError>("KVError", 1000));
  EXPECT_EQ(plain.code(), 2);
  EXPECT_TRUE(plain.underlyingError());
  EXPECT_FALSE(plain.localizedRecoveryOptions());
  const auto orphan = UnpauseError::unpauseFailedErrorWithError(nullptr, "d", nullptr);
  EXPECT_EQ(orphan.localizedRecoveryOptions(), std::optional<std::vector<std::string>>(std::vector<std::string>{"Retry"}));
  EXPECT_EQ(orphan.cancelButtonTitle(), std::optional<std::string>("Dismiss"));
  EXPECT_FALSE(orphan.attemptRecovery(0)) << "no recoverer, no recovery";
}

TEST(UnpauseObjectCreatorTest, AlertsAndBannerTextsAreComposedWithoutActions) {
  UnpauseObjectCreator creator;
  auto confirm = creator.createUnpauseConfirmationAlert("Title", "", "Legal");
  EXPECT_EQ(confirm->message(), std::optional<std::string>("\n\nLegal"));
  EXPECT_EQ(confirm->preferredStyle(), ui::AlertControllerStyle::Alert);
  EXPECT_TRUE(confirm->actions().empty());
  auto sheet = creator.createNotNowAlert("Why");
  EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::ActionSheet);
  EXPECT_FALSE(sheet->message());
  EXPECT_TRUE(sheet->actions().empty());
}

// The un-pause while one is still out, from the un-pause module opened again (the first screen's
// loading mask takes no press meanwhile): nothing goes, and it is told the first un-pause's answer
// once it comes, never "not known" while that answer is on its way.
class UnpauseOutput : public UnpauseInteractorOutputProtocol {
 public:
  void didRequestCheckUnpausableDeal() override {}
  void didFailRequestCheckUnpausableDealWithError(const UnpauseError&) override {}
  void didRequestUnpausableDealDetailWithDeal(const std::shared_ptr<UnpauseDealDO>&) override {}
  void didFailRequestUnpausableDealDetailWithError(const UnpauseError&) override {}
  void didRequestUnpauseWithDeal(const std::shared_ptr<UnpauseDealDO>&) override { ++unpaused; }
  void didFailRequestUnpauseWithError(const UnpauseError& error) override { failures.push_back(error); }
  int unpaused = 0;
  std::vector<UnpauseError> failures;
};

class UnpauseMeanwhileTest : public GrowthSandboxTest {};

struct UnpauseMeanwhileCase {
  const char* name;
  sandbox::Fault fault;  // the first un-pause's answer, late
  bool unpaused;         // what the second is told: the success, or the first's failure
};

const UnpauseMeanwhileCase kUnpauseMeanwhileCases[] = {
    {"taken", sandbox::Fault::delay(0.3), true},
    {"refused", sandbox::Fault::withStatus(500, R"({"error":"down"})"), false},
};

TEST_F(UnpauseMeanwhileTest, ASecondUnpauseWhileTheFirstIsOutSendsNothingAndIsToldItsAnswer) {
  const std::string unpausePath = std::string(kHarbourCoffeePath) + "/deals/" + kCoffeeFlight + "/unpause";
  for (const auto& c : kUnpauseMeanwhileCases) {
    SCOPED_TRACE(c.name);
    sandbox().reset();
    KVUnsettledActions::shared().forgetAll();
    logInHarbourCoffee();
    auto makeInteractor = [](const std::shared_ptr<UnpauseOutput>& output) {
      auto interactor = std::make_shared<UnpauseInteractor>();
      interactor->setDataManager(std::make_shared<UnpauseDataManager>());
      interactor->setPresenter(output);
      return interactor;
    };
    auto firstOutput = std::make_shared<UnpauseOutput>();
    auto secondOutput = std::make_shared<UnpauseOutput>();
    auto first = makeInteractor(firstOutput);
    auto second = makeInteractor(secondOutput);
    sandbox().script("POST", unpausePath, c.fault);
    first->requestUnpauseWithDealUUID(kCoffeeFlight);
    foundation::RunLoop::main().drain();
    second->requestUnpauseWithDealUUID(kCoffeeFlight);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(secondOutput->unpaused + secondOutput->failures.size(), 0u) << "nothing told before the first answer";
    ASSERT_TRUE(waitFor([&] { return secondOutput->unpaused + secondOutput->failures.size() > 0; }));
    finishRequestsInFlight();
    foundation::RunLoop::main().drain();
    EXPECT_EQ(sandbox().requests("POST", unpausePath).size(), 1u) << "sent once";
    EXPECT_EQ(firstOutput->unpaused == 1, c.unpaused);
    EXPECT_EQ(secondOutput->unpaused == 1, c.unpaused);
    EXPECT_EQ(secondOutput->failures.size(), c.unpaused ? 0u : 1u);
    if (!secondOutput->failures.empty()) {
      EXPECT_NE(secondOutput->failures.front().suggestedTitle(),
                KVLocalizedString("general_error_general_error_outcome_unknown"))
          << "the first's refusal, not \"not known\"";
    }
  }
}

}  // namespace
}  // namespace growth_test
