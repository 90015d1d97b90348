// The blocks that hold the whole application (the required update, the country block): their own
// button leaves them up, and no way a screen can come opens anything over them or sends anything,
// on both idioms.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "Source/shell/router/LinkHandoff.h"
#include "Source/shell/router/MTFloatingActionManager.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/MTFloatingActionView.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/DataTask.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/KeyFocus.h"
#include "tests/Source/shell/router/RouterFixture.h"
#include "tests/support/RaiseBlock.h"
#include "tests/support/ScopedLogSink.h"

namespace router_test {
namespace {

using Idiom = ui::UserInterfaceIdiom;
using foundation::Json;

constexpr const char* kBlockStoreLink = "https://apps.example.invalid/merchant-companion";
constexpr const char* kLinkedDeal = "6f1c2a4e-8b3d-4f5a-9c7e-1d2b3a4c5e6f";

enum class Block { requiredUpdate, country };

std::string blockName(Block block) { return block == Block::requiredUpdate ? "required update" : "country block"; }

bool isInside(std::shared_ptr<ui::View> view, const std::shared_ptr<ui::View>& container) {
  for (; view; view = view->superview()) {
    if (view == container) return true;
  }
  return false;
}

// The presentation blocks that modules keep while their answers are on their way.
using HeldBlocks = std::shared_ptr<std::vector<MTAbstractPresenter::PresentationBlock>>;

// A feature module that writes down that it was made and prepared (a module prepares by asking
// for its data), and that keeps its presentation block until its answer comes when told to.
class WaitingPresenter : public FeaturePresenter {
 public:
  WaitingPresenter(const std::string& screen, Calls calls, HeldBlocks held, std::shared_ptr<bool> waits)
      : FeaturePresenter(screen, calls), screen_(screen), calls_(std::move(calls)), held_(std::move(held)),
        waits_(std::move(waits)) {}
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override {
    calls_->push_back("prepare:" + screen_);
    if (*waits_) {
      held_->push_back(std::move(block));
    } else if (block) {
      block();
    }
  }

 private:
  std::string screen_;
  Calls calls_;
  HeldBlocks held_;
  std::shared_ptr<bool> waits_;
};

// The account's set-up flow as the router opens it: the list of businesses or of places.
class RecordingSetup : public MTSetupPresenterProtocol {
 public:
  explicit RecordingSetup(Calls calls) : calls_(std::move(calls)) {}
  void setDelegate(std::weak_ptr<MTSetupDelegateProtocol>) override {}
  void checkAvailabilitySelectionForMerchant(const std::string&, bool, AvailabilityCompletion) override {
    calls_->push_back("view:availability");
  }
  void setNoUISelection(bool) override {}
  void didSelectMerchantWithIdentifier(const std::string&) override {}
  void presentMerchantViewFromViewController(const std::shared_ptr<ui::ViewController>&, std::function<void()>,
                                             bool) override {
    calls_->push_back("view:list of businesses");
  }
  void presentPlaceViewFromViewController(const std::shared_ptr<ui::ViewController>&, std::function<void()>) override {
    calls_->push_back("view:list of places");
  }

 private:
  Calls calls_;
};

class ApplicationBlockTest : public RouterFixture, public ::testing::WithParamInterface<Idiom> {
 protected:
  void SetUp() override {
    RouterFixture::SetUp();
    KVApplicationBlock::reset();
    registerRecordingScreens();
  }

  // Every screen a way in could build writes it down, so that a way that did not ask the block
  // shows in the calls: the feature modules (made, prepared, built), the storyboards of the
  // settings and the pop-overs, and the set-up flow.
  void registerRecordingScreens() {
    auto calls = calls_;
    auto held = held_;
    auto waits = waits_;
    auto presenters = featurePresenters();
    presenters.insert(presenters.end(), {{"MTOnboardingPresenter", "MTOnboardingViewController"},
                                         {"MTSupportFormPresenter", "MTSupportFormViewController"},
                                         {"KVFAQWebViewControllerBuilder", "KVFAQWebViewController"}});
    for (const auto& [presenter, screen] : presenters) {
      MTRouterModules::registerPresenterClass(presenter, [presenter = presenter, screen = screen, calls, held, waits] {
        calls->push_back("made:" + presenter);
        return std::make_shared<WaitingPresenter>(screen, calls, held, waits);
      });
    }
    for (const std::string storyboard : {"MTSettings", "MTUserAccountActions", "MTConfigActions", "KVSettings", "KVBookings"}) {
      ui::Storyboard::registerScene(
          storyboard, "screen",
          [storyboard, calls] {
            calls->push_back("view:" + storyboard);
            return std::make_shared<FeatureScreen>(storyboard);
          },
          true);
    }
    MTRouterModules::setSetupPresenterFactory([calls] { return std::make_shared<RecordingSetup>(calls); });
  }

  // The modules keep their presentation blocks from now on, until answer() runs them.
  void modulesWaitForTheirAnswers() { *waits_ = true; }
  void answer() {
    auto blocks = std::move(*held_);
    held_->clear();
    for (const auto& block : blocks) {
      if (block) block();
    }
  }

  // What the router did since the calls were cleared: modules made, prepared or built, and
  // storyboards' screens built.
  std::vector<std::string> screensMade() const {
    std::vector<std::string> made;
    for (const auto& call : *calls_) {
      if (call.rfind("view:", 0) == 0 || call.rfind("made:", 0) == 0 || call.rfind("prepare:", 0) == 0) {
        made.push_back(call);
      }
    }
    return made;
  }
  // The screens shown in the window, alerts left out: what the root presents and, on the phone,
  // the stack of its navigation; the split view's detail on the tablet.
  std::vector<std::string> screensShown() const {
    std::vector<std::string> shown;
    for (auto top = router_->rootViewController()->presentedViewController(); top; top = top->presentedViewController()) {
      if (std::dynamic_pointer_cast<ui::AlertController>(top)) continue;  // the block's own
      shown.push_back(nameOf(top));
      if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(top)) {
        for (const auto& screen : navigation->viewControllers()) shown.push_back(nameOf(screen));
      }
    }
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(router_->mtRootViewController()->visibleViewController())) {
      for (const auto& screen : navigation->viewControllers()) shown.push_back(nameOf(screen));
    }
    if (split()) shown.push_back(nameOf(detail()));
    return shown;
  }

  HeldBlocks held_ = std::make_shared<std::vector<MTAbstractPresenter::PresentationBlock>>();
  std::shared_ptr<bool> waits_ = std::make_shared<bool>(false);
  void TearDown() override {
    KVApplicationBlock::reset();
    Alert::discardWaitingAlerts();
    RouterFixture::TearDown();
  }

  // Logged in on the idiom with the dashboard up, then the block over it; answers its alert.
  std::shared_ptr<ui::AlertController> raise(Block block, bool logIn = true) {
    if (logIn) loggedInRouter(GetParam());
    if (block == Block::requiredUpdate) {
      sandbox().data().update([](Json& data) {
        data["groundControl"]["update"] = {{"force_version", "99.0.0"}, {"latest_link", kBlockStoreLink}};
      });
      EXPECT_TRUE(askStatusUntil([] { return KVApplicationBlock::isUp(); }));
    } else {
      auto country = KVCountry::createEntity();
      country->setIdentifier(std::string("IL"));
      country->setApiCountryCode(std::string("IL"));
      configuration()->setAppCountry(country);
      EXPECT_TRUE(KVCountryBlocker::blockILCountry());
    }
    settle();
    finishRequestsInFlight();
    auto alert = ui::Interaction::visibleAlert();
    EXPECT_TRUE(alert) << blockName(block);
    return alert;
  }

  // The status check asked until `done` holds. A forced check sends nothing while one is on its
  // way (the block's own retry), and that one, asked before the service changed or never answered
  // (a time-out), may leave things as they were: the next one asked after it hears the change. A
  // check may take a loaded machine its whole 60 s time-out, so the wait is two of those; a few
  // checks at most, so that a failure does not flood the sandbox.
  static bool askStatusUntil(const std::function<bool()>& done) {
    int asked = 0;
    return waitFor(
        [&] {
          if (done()) return true;
          if (asked < 4 && KVGroundControlManager::checkAppStatusForced(true) == KVGroundControlManager::Check::asked) {
            ++asked;
          }
          return false;
        },
        2 * kAnswerWait);
  }

  // The block goes as it goes in use, and is gone on return: the country block by its own button
  // (which signs out), the required update by a status answer that no longer retires this version.
  static void endBlock(Block block) {
    if (block == Block::country) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_block_il_action")));
      ASSERT_TRUE(waitFor([] { return !KVApplicationBlock::isUp(); }));
      return;
    }
    sandbox().data().update([](Json& data) { data["groundControl"]["update"] = Json::object(); });
    ASSERT_TRUE(askStatusUntil([] { return !KVApplicationBlock::isUp(); })) << "the required update lifted";
  }

  // What the back end has heard so far, the status check's requests left out.
  std::size_t featureRequests() const {
    std::size_t n = 0;
    for (const auto& request : sandbox().requests()) n += request.path.find("groundcontrol") == std::string::npos ? 1 : 0;
    return n;
  }

  // The screens the router built since the calls were cleared.
  std::vector<std::string> screensBuilt() const {
    std::vector<std::string> built;
    for (const auto& call : *calls_) {
      if (call.rfind("view:", 0) == 0) built.push_back(call);
    }
    return built;
  }

  // The controls of the main screens a tap would reach without the block.
  std::vector<std::shared_ptr<ui::Control>> controlsUnder(const std::shared_ptr<ui::AlertController>& alert) {
    std::vector<std::shared_ptr<ui::Control>> found;
    collect(window_, alert->view(), found);
    return found;
  }
  static void collect(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& skip,
                      std::vector<std::shared_ptr<ui::Control>>& found) {
    if (view == skip || view->isHidden() || view->alpha() <= 0.01) return;
    if (auto control = std::dynamic_pointer_cast<ui::Control>(view); control && control->isEnabled()) {
      found.push_back(control);
    }
    for (const auto& child : view->subviews()) collect(child, skip, found);
  }
};

// "Update", pressed with the pointer and with Return, opens the store page each time and leaves
// the block up; nothing under it takes a tap or the keyboard's focus. When the desktop cannot open
// the page, the block says so with the address to open by hand.
TEST_P(ApplicationBlockTest, TheUpdateButtonLeavesTheBlockUpOverScreensThatTakeNoInput) {
  auto alert = raise(Block::requiredUpdate);
  ASSERT_TRUE(alert);
  const auto message = alert->message();
  bool answer = true;
  ui::Application::shared().setAnsweringSystemOpener(
      [&answer](const std::string&, ui::Application::OpenCompletion opened) { opened(answer); });

  struct Press {
    const char* how;
    bool opens;
  };
  const Press presses[] = {{"click", true}, {"Return", true}, {"click", false}, {"Return", false}, {"click", true}};
  std::size_t opened = 0;
  for (const auto& press : presses) {
    SCOPED_TRACE(std::string(press.how) + (press.opens ? ", the browser opens" : ", no browser"));
    answer = press.opens;
    if (std::string(press.how) == "click") {
      // The block's own button, as drawn now (a changed message draws it anew).
      auto button = alert->buttonForAction(alert->actions().front());
      ASSERT_TRUE(button);
      EXPECT_TRUE(ui::Interaction::tap(button));
    } else {
      EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    }
    settle();
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), ++opened) << "each press opens the store page";
    EXPECT_EQ(ui::Interaction::visibleAlert(), alert) << "the block stays";
    EXPECT_TRUE(KVApplicationBlock::isUp());
    if (press.opens) {
      EXPECT_EQ(alert->message(), message);
    } else {
      EXPECT_EQ(alert->message(), *message + "\n\nThe store page could not be opened. To update, open this address in "
                                             "a browser: " + kBlockStoreLink);
    }
  }

  // Under the block: no control takes a tap, the focus never leaves the block's button, and the
  // idiom's screens are not rebuilt.
  calls_->clear();
  const auto under = controlsUnder(alert);
  ASSERT_FALSE(under.empty());
  for (const auto& control : under) EXPECT_FALSE(ui::Interaction::tap(control)) << control->accessibilityIdentifier();
  for (int i = 0; i < 6; ++i) {
    ui::Interaction::pressKey(ui::Key::Tab);
    const auto focused = ui::Interaction::focusedView();
    EXPECT_TRUE(!focused || isInside(focused, alert->view())) << "Tab " << i;
  }
  EXPECT_FALSE(ui::Interaction::pressEscape());
  EXPECT_TRUE(router_->reasonToKeepIdiom());
  settle();
  EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
  EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
}

// A link to the deals, a deal, the payments or the bookings, while either block is up: nothing is
// built or presented and nothing reaches the back end, and the block stays on top.
TEST_P(ApplicationBlockTest, ALinkOverABlockOpensNothingAndSendsNothing) {
  const std::vector<std::string> paths = {"deals", std::string("deals/") + kLinkedDeal, "payments", "appointments"};
  for (const auto block : {Block::requiredUpdate, Block::country}) {
    SCOPED_TRACE(blockName(block));
    auto alert = raise(block);
    ASSERT_TRUE(alert);
    auto links = DeeplinkManager::create();
    links->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
    for (const auto& path : paths) {
      SCOPED_TRACE(path);
      calls_->clear();
      const auto before = featureRequests();
      EXPECT_FALSE(links->handleDeeplinkURLWithUrl("https://merchant.example.invalid/merchant/center/" + path));
      EXPECT_FALSE(links->handleDeeplinkURLWithUrl("merchant-companion://merchant/center/" + path));
      settle();
      finishRequestsInFlight();
      EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
      EXPECT_EQ(featureRequests(), before);
      EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
    }
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
  }
}

// A later start hands its link to the running instance while a block is up: the link is not
// opened, and the later start hears why.
TEST_P(ApplicationBlockTest, ALinkHandedByALaterStartOverABlockIsRefusedWithTheReason) {
  struct Case {
    Block block;
    const char* why;
  };
  const Case cases[] = {{Block::requiredUpdate, "this version can no longer be used"},
                        {Block::country, "not available in this country"}};
  const auto folder = std::filesystem::temp_directory_path() / ("block-handoff-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(blockName(c.block));
    ASSERT_TRUE(raise(c.block));
    auto links = DeeplinkManager::create();
    links->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
    auto instance = LinkHandoff::claimInstance(folder);
    ASSERT_TRUE(instance.held());
    LinkHandoff listener;
    std::vector<std::string> received;
    ASSERT_TRUE(listener.listen(LinkHandoff::socketPath(folder), [&](const std::string& link) {
      received.push_back(link);
      links->handleDeeplinkURLWithUrl(link);
    }));
    listener.announce(instance);
    for (const std::string& path : {std::string("payments"), std::string("deals/") + kLinkedDeal}) {
      SCOPED_TRACE(path);
      calls_->clear();
      const auto before = featureRequests();
      const std::string link = "merchant-companion://merchant/center/" + path;
      auto sent = std::async(std::launch::async, [&] { return LinkHandoff::handToInstanceOf(folder, link); });
      foundation::RunLoop::main().runUntil(
          [&sent] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60);
      const auto handed = sent.get();
      ASSERT_FALSE(handed.ok());
      EXPECT_NE(handed.error().message.find(c.why), std::string::npos) << handed.error().message;
      settle();
      EXPECT_EQ(received, std::vector<std::string>{});
      EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
      EXPECT_EQ(featureRequests(), before);
    }
    listener.stop();
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
  }
  std::filesystem::remove_all(folder);
}

// The other ways a screen comes: the menu, the floating button's choices, the settings and the
// account's pop-overs, the list of businesses; an alert or a pop-up asked for while the block is
// up waits behind it.
TEST_P(ApplicationBlockTest, NoOtherWayOpensAScreenOverABlock) {
  for (const auto block : {Block::requiredUpdate, Block::country}) {
    SCOPED_TRACE(blockName(block));
    auto alert = raise(block);
    ASSERT_TRUE(alert);
    calls_->clear();
    const auto before = featureRequests();
    auto done = [] {};
    for (std::size_t index = 0; index < router_->allFeatures().size(); ++index) router_->presentModuleWithIndex(index, true, done);
    if (auto floating = router_->FABManager()) {
      floating->mt_presentRedeem();
      floating->mt_presentBooking();
    }
    router_->presentRedemptionViewControllerAnimated(true, done);
    router_->presentBookingViewControllerAnimated(true, done);
    router_->presentPaymentViewControllerAnimated(true, done);
    router_->presentReviewsViewControllerAnimated(true, 0, done);
    router_->presentApplicationSettingsViewControllerAnimated(true, done);
    router_->presentMerchantSelectorViewControllerAnimated(true, done);
    router_->presentFAQViewControllerAnimated(true, done);
    router_->presentAccountSettingsViewControllerPopoverPointingAtCustomView(nullptr);
    router_->goToDashboardAnimated(true, true, done);
    Alert::showAlertWithTitle(std::string("Later"), std::string("Asked while the block is up"), std::string("OK"));
    bool popupShown = false;
    Alert::showPopup([&popupShown]() -> std::shared_ptr<ui::View> {
      popupShown = true;
      return nullptr;
    });
    settle();
    finishRequestsInFlight();
    EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
    EXPECT_EQ(featureRequests(), before);
    EXPECT_EQ(ui::Interaction::visibleAlert(), alert) << "the block stays on top";
    EXPECT_FALSE(popupShown);
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 2u) << "behind the block";
    Alert::discardWaitingAlerts();
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
  }
}

// The floating button lies over the whole window: shown before the block came, it goes as the
// block comes (the pointer reaches nothing of it), and a later show does not bring it back over
// the block. The phone never shows it.
TEST_P(ApplicationBlockTest, TheFloatingButtonGoesUnderABlockAndStaysAway) {
  auto floating = MTFloatingActionView::create();
  for (const auto block : {Block::requiredUpdate, Block::country}) {
    SCOPED_TRACE(blockName(block));
    loggedInRouter(GetParam());
    MTFloatingActionViewProtocol::setSharedView(floating);
    floating->show({});
    settle();
    EXPECT_EQ(floating->isVisible(), GetParam() == Idiom::Pad);
    ASSERT_TRUE(raise(block, false));
    calls_->clear();
    settle();
    EXPECT_FALSE(floating->isVisible());
    floating->show({});
    settle();
    EXPECT_FALSE(floating->isVisible()) << "shown again over the block";
    if (auto button = floating->actionButton(); button && button->window()) {
      EXPECT_FALSE(ui::Interaction::tap(button)) << "the floating button takes a tap over the block";
    }
    EXPECT_FALSE(floating->isMenuOpen());
    EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
    floating->removeFromSuperview();
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
  }
  MTFloatingActionViewProtocol::setSharedView(nullptr);
}

// Each way into a screen that the router offers, over either block: no module is made, prepared
// or built, no storyboard screen is built, a screen handed to the router is not presented,
// nothing reaches the back end, and the block stays on top.
TEST_P(ApplicationBlockTest, EachWayIntoAScreenOfTheRouterBuildsNothingOverABlock) {
  auto done = [] {};
  const std::vector<std::pair<std::string, std::function<void(MTFeatureRouter&)>>> ways = {
      {"the settings", [&](MTFeatureRouter& r) { r.presentApplicationSettingsViewControllerAnimated(true, done); }},
      {"the account pop-over", [](MTFeatureRouter& r) { r.presentAccountSettingsViewControllerPopoverPointingAtCustomView(nullptr); }},
      {"the support pop-over", [](MTFeatureRouter& r) { r.presentSupportViewControllerPopoverPointingAtCustomView(nullptr); }},
      {"the support form", [&](MTFeatureRouter& r) { r.presentContactSupportViewControllerAnimated(true, done); }},
      {"the list of businesses", [&](MTFeatureRouter& r) { r.presentMerchantSelectorViewControllerAnimated(true, done); }},
      {"the list of places", [&](MTFeatureRouter& r) { r.presentPlaceSelectorViewControllerAnimated(true, done); }},
      {"the tour", [&](MTFeatureRouter& r) { r.presentOnboardingViewControllerAnimated(true, done); }},
      {"the help", [&](MTFeatureRouter& r) { r.presentFAQViewControllerAnimated(true, done); }},
      {"a menu feature", [&](MTFeatureRouter& r) { r.presentModuleWithIndex(1, true, done); }},
      {"the dashboard", [&](MTFeatureRouter& r) { r.goToDashboardAnimated(true, false, done); }},
      {"the payments", [&](MTFeatureRouter& r) { r.presentPaymentViewControllerAnimated(true, done); }},
      {"the reviews", [&](MTFeatureRouter& r) { r.presentReviewsViewControllerAnimated(true, 1, done); }},
      {"the bookings", [&](MTFeatureRouter& r) { r.presentBookingViewControllerAnimated(true, done); }},
      {"the redemption", [&](MTFeatureRouter& r) { r.presentRedemptionViewControllerAnimated(true, done); }},
      {"the deals in a custom modal", [&](MTFeatureRouter& r) { r.presentDealsListCustomModalAnimated(true, done); }},
      {"a deal in a custom modal",
       [&](MTFeatureRouter& r) { r.presentDealDetailsCustomModalForDeal(kLinkedDeal, true, done); }},
      {"the payments in a custom modal", [&](MTFeatureRouter& r) { r.presentPaymentsCustomModalAnimated(true, done); }},
      {"the reviews in a custom modal", [&](MTFeatureRouter& r) { r.presentFeedbacksCustomModalAnimated(true, done); }},
      {"the bookings in a custom modal", [&](MTFeatureRouter& r) { r.presentBookingCustomModalAnimated(true, done); }},
  };
  // Screens handed to the router ready-made, as the phone dashboard's links and cards do.
  struct Handed {
    const char* name;
    std::function<void(MTFeatureRouter&, const std::shared_ptr<ui::ViewController>&)> present;
  };
  const Handed handed[] = {
      {"a modal screen",
       [](MTFeatureRouter& r, const std::shared_ptr<ui::ViewController>& screen) {
         r.presentModalViewController(screen, ui::ModalPresentationStyle::FormSheet, true);
       }},
      {"a custom modal screen",
       [](MTFeatureRouter& r, const std::shared_ptr<ui::ViewController>& screen) {
         r.presentCustomModalViewController(screen, true, true);
       }},
      {"a full-screen modal screen",
       [](MTFeatureRouter& r, const std::shared_ptr<ui::ViewController>& screen) {
         r.presentModalViewController(screen, ui::ModalPresentationStyle::FullScreen, true);
       }},
      {"a custom modal screen by its style",
       [](MTFeatureRouter& r, const std::shared_ptr<ui::ViewController>& screen) {
         r.presentModalViewController(screen, ui::ModalPresentationStyle::Custom, true);
       }},
      {"a pop-over",
       [](MTFeatureRouter& r, const std::shared_ptr<ui::ViewController>& screen) {
         r.presentPopoverViewController(screen, ui::Rect(10, 10, 40, 40));
       }},
  };
  for (const auto block : {Block::requiredUpdate, Block::country}) {
    SCOPED_TRACE(blockName(block));
    auto alert = raise(block);
    ASSERT_TRUE(alert);
    const auto before = featureRequests();
    const auto shownBefore = screensShown();
    // Not even tried: a presentation the toolkit turns away is one that asked no block.
    std::vector<std::string> attempts;
    ScopedLogSink log([&attempts](foundation::LogLevel, const std::string& line) {
      if (line.find("Attempt to present") != std::string::npos) attempts.push_back(line);
    });
    for (const auto& [name, way] : ways) {
      SCOPED_TRACE(name);
      calls_->clear();
      way(*router_);
      settle();
      EXPECT_EQ(screensMade(), std::vector<std::string>{});
      EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
    }
    for (const auto& way : handed) {
      SCOPED_TRACE(way.name);
      auto screen = std::make_shared<FeatureScreen>("KVHandedViewController");
      way.present(*router_, screen);
      settle();
      EXPECT_FALSE(screen->presentingViewController() ||
                   (screen->navigationController() && screen->navigationController()->presentingViewController()))
          << "presented over the block";
      EXPECT_FALSE(screen->isViewLoaded() && screen->view()->window()) << "shown under the block";
      EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
    }
    log.end();
    EXPECT_EQ(attempts, std::vector<std::string>{});
    finishRequestsInFlight();
    EXPECT_EQ(featureRequests(), before);
    EXPECT_EQ(screensShown(), shownBefore);
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
  }
}

// A screen asked for before the block came, whose module waits for its answer: when the answer
// comes under the block, nothing is built or shown and nothing more is asked of the back end.
TEST_P(ApplicationBlockTest, AScreenAskedForBeforeABlockIsNotShownWhenItsAnswerComes) {
  auto done = [] {};
  const std::vector<std::pair<std::string, std::function<void(MTFeatureRouter&)>>> ways = {
      {"a menu feature", [&](MTFeatureRouter& r) { r.presentModuleWithIndex(1, true, done); }},
      {"the payments", [&](MTFeatureRouter& r) { r.presentPaymentViewControllerAnimated(true, done); }},
      {"the reviews", [&](MTFeatureRouter& r) { r.presentReviewsViewControllerAnimated(true, 1, done); }},
      {"the deals in a custom modal", [&](MTFeatureRouter& r) { r.presentDealsListCustomModalAnimated(true, done); }},
  };
  for (const auto block : {Block::requiredUpdate, Block::country}) {
    for (const auto& [name, way] : ways) {
      SCOPED_TRACE(blockName(block) + ", " + name);
      loggedInRouter(GetParam());
      const auto shownBefore = screensShown();
      modulesWaitForTheirAnswers();
      calls_->clear();
      way(*router_);
      settle();
      ASSERT_EQ(held_->size(), 1u) << "the module waits for its answer";
      auto alert = raise(block, false);
      ASSERT_TRUE(alert);
      calls_->clear();
      const auto before = featureRequests();
      answer();
      settle();
      finishRequestsInFlight();
      EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
      EXPECT_EQ(screensShown(), shownBefore);
      EXPECT_EQ(featureRequests(), before);
      EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
      *waits_ = false;
      ui::Application::shared().reset();
      KVApplicationBlock::reset();
    }
  }
}

// The next start with the same settings after the required update came: the block is up before
// any screen, and until a status answer lifts it nothing but the status check reaches the back
// end, at the start and when the window is left and taken again. Once lifted, the merchant's
// screens come and work.
TEST_P(ApplicationBlockTest, AStartUnderAKeptRequiredUpdateShowsItFirstAndSendsOnlyTheStatusCheck) {
  ASSERT_TRUE(raise(Block::requiredUpdate));
  const auto statusRequests = [] { return sandbox().requests("GET", "mx/v1/mobile/groundcontrol").size(); };
  const auto answered = [&statusRequests](std::size_t count) {
    EXPECT_TRUE(waitFor([&] { return statusRequests() == count && net::DataTask::runningTaskCount() == 0; }));
    settle();
    finishRequestsInFlight();
    settle();
  };
  const auto leaveAndComeBack = [] {
    ui::Application::shared().resignActive();
    ui::Application::shared().activate();
  };

  // The process ends; the next one starts with the same settings, a minute later.
  Alert::discardWaitingAlerts();
  KVApplicationBlock::reset();
  KVGroundControlManager::reset();
  ui::Application::shared().reset();
  window_.reset();
  settle(60);
  sandbox().clearRequests();
  calls_->clear();
  ui::Application::shared().setIdiom(GetParam());
  router_ = MTFeatureRouter::create();
  MTFeatureRouterProtocol::setShared(router_);
  auto delegate = std::make_shared<KVAppDelegate>();
  ui::Application::shared().setDelegate(delegate);
  ASSERT_TRUE(ui::Application::shared().launch());
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert) << "the block, at once";
  EXPECT_EQ(alert->alertTitle(), "Update");
  answered(1);
  EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
  EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
  EXPECT_EQ(featureRequests(), 0u);
  router_->presentRedemptionViewControllerAnimated(true, [] {});
  router_->presentPaymentViewControllerAnimated(true, [] {});
  leaveAndComeBack();
  answered(2);
  EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
  EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
  EXPECT_EQ(featureRequests(), 0u) << "only the status check goes out under the block";

  // The service no longer retires this version: the next check lifts the block.
  sandbox().data().update([](Json& data) { data["groundControl"]["update"] = {{"force_version", "2.0.0"}}; });
  leaveAndComeBack();
  answered(3);
  EXPECT_FALSE(KVApplicationBlock::isUp());
  EXPECT_NE(ui::Interaction::visibleAlert(), alert);
  EXPECT_FALSE(alert->presentingViewController());
  EXPECT_GT(featureRequests(), 0u) << "what waited went out";
  calls_->clear();
  router_->presentPaymentViewControllerAnimated(true, [] {});
  settle();
  EXPECT_EQ(screensBuilt(), std::vector<std::string>{"view:MTPaymentHistoryViewController"});
  ui::Application::shared().setDelegate(nullptr);
}

// The status service answers without saying anything of updates (no body, null, a list, an empty
// object, no content, a forced version that cannot be read): the block stays on screen, nothing
// but the status check goes out, and the open window asks again every 90 s on its own. Once the
// service no longer retires this version, the open window's next check lifts it, with no
// activation, and the merchant's screens work.
TEST_P(ApplicationBlockTest, AStatusAnswerThatSaysNothingLeavesTheBlockAndTheOpenWindowAsksAgain) {
  auto alert = raise(Block::requiredUpdate);
  ASSERT_TRUE(alert);
  const auto message = alert->message();
  const auto statusRequests = [] { return sandbox().requests("GET", "mx/v1/mobile/groundcontrol").size(); };
  // The manual clock moves on by `seconds`: true when exactly `more` status checks went out.
  // `act` (leaving the window and taking it again) runs after the count is read: its request may
  // reach the stand-in before the loop turns.
  const auto askedAfter = [&statusRequests](double seconds, std::size_t more, const std::function<void()>& act = {}) {
    const auto before = statusRequests();
    if (act) act();
    settle(seconds);
    const bool done =
        waitFor([&] { return statusRequests() == before + more && net::DataTask::runningTaskCount() == 0; });
    settle(0);
    finishRequestsInFlight();
    settle(0);
    return done && statusRequests() == before + more;
  };
  const std::pair<int, std::string> nothing[] = {
      {200, ""}, {200, "null"}, {200, "[]"}, {200, "{}"}, {204, ""}, {200, R"({"update": {"force_version": "99.0"}})"}};
  // The window is left and taken again: its check's answer starts the count to the next one.
  auto delegate = std::make_shared<KVAppDelegate>();
  ui::Application::shared().setDelegate(delegate);
  ASSERT_TRUE(askedAfter(0, 1, [] {
    ui::Application::shared().resignActive();
    ui::Application::shared().activate();
  }));
  for (const auto& [status, body] : nothing) {
    SCOPED_TRACE(std::to_string(status) + " \"" + body + "\"");
    calls_->clear();
    const auto before = featureRequests();
    const double checkedAt = KVBasicStore::numberForKey(kLastAppStatusTimeInterval).value_or(0);
    sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(status, body));
    ASSERT_TRUE(askedAfter(89, 0));
    ASSERT_TRUE(askedAfter(1, 1));
    EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
    EXPECT_EQ(alert->message(), message);
    EXPECT_TRUE(KVGroundControlManager::hasStoredBlock());
    EXPECT_TRUE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered));
    EXPECT_EQ(KVBasicStore::numberForKey(kLastAppStatusTimeInterval).value_or(0), checkedAt);
    // Not a moment more than the check's own time passes: the next one is 90 s after this one.
    router_->presentRedemptionViewControllerAnimated(true, [] {});
    settle(0);
    EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
    EXPECT_EQ(featureRequests(), before);
  }

  // The service no longer retires this version: the window left open sees the block go at its
  // next check, 90 s later at most.
  sandbox().data().update([](Json& data) { data["groundControl"]["update"] = {{"force_version", "2.0.0"}}; });
  ASSERT_TRUE(askedAfter(90, 1));
  settle();
  EXPECT_FALSE(KVApplicationBlock::isUp());
  EXPECT_NE(ui::Interaction::visibleAlert(), alert);
  EXPECT_FALSE(KVGroundControlManager::hasStoredBlock());
  calls_->clear();
  router_->presentRedemptionViewControllerAnimated(true, [] {});
  settle();
  EXPECT_EQ(screensBuilt(), std::vector<std::string>{"view:MTRedeemViewController"});
  EXPECT_TRUE(askedAfter(10 * 90, 0)) << "lifted: nothing asked on its own";
  ui::Application::shared().setDelegate(nullptr);
}

// A required update that the settings folder cannot keep (a full disk) tells the merchant so on
// the block; once the folder takes it again, the block's next retry saves it and the line goes.
TEST_P(ApplicationBlockTest, ARequiredUpdateTheSettingsFolderCannotKeepSaysSoOnTheBlock) {
  loggedInRouter(GetParam());
  const std::string notKept = KVLocalizedString("general_update_general_app_update_not_kept");
  const std::string retired = "This version of the application can no longer be used. Please update it. ";
  auto& defaults = foundation::UserDefaults::standard();
  std::shared_ptr<ui::AlertController> alert;
  {
    ScopedLogSink quiet([](foundation::LogLevel, const std::string&) {});
    defaults.setFailWritesForTesting(true);
    alert = raise(Block::requiredUpdate, false);
    const bool told = alert && alert->message() == retired + "\n\n" + notKept;
    const bool shown = alert && shownWithText(alert->view(), retired + "\n\n" + notKept);
    defaults.setFailWritesForTesting(false);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(told) << alert->message().value_or("");
    EXPECT_TRUE(shown) << "on the block the merchant sees";
  }
  settle(90);
  EXPECT_TRUE(waitFor([] { return net::DataTask::runningTaskCount() == 0; }));
  settle();
  EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
  EXPECT_EQ(alert->message(), retired);
  EXPECT_TRUE(shownWithText(alert->view(), retired));
  foundation::UserDefaults reread(defaults.domain(), defaults.filePath());
  EXPECT_TRUE(reread.object(kRequiredUpdateBlock)) << "kept for the next start";
}

// A block that comes as a login ends (its status check is asked then): the merchant's screens,
// with the reads and the push registration they bring, wait until it is lifted, and come then.
TEST_P(ApplicationBlockTest, ALoginFinishedUnderABlockShowsTheMerchantsScreensOnlyOnceLifted) {
  ASSERT_TRUE(raise(Block::requiredUpdate));
  auto dashboards = std::make_shared<int>(0);
  const auto observer = foundation::NotificationCenter::defaultCenter().addObserver(
      MTDashboardReadyNotification, [dashboards](const foundation::Notification&) { ++*dashboards; });
  calls_->clear();
  sandbox().clearRequests();
  // Twice, as a login finished again meanwhile would: one dashboard comes, not two.
  router_->didFinishLogin(nullptr, false);
  router_->didFinishLogin(nullptr, false);
  settle(2);
  finishRequestsInFlight();
  settle();
  EXPECT_EQ(*dashboards, 0);
  EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
  EXPECT_EQ(featureRequests(), 0u) << "nothing but the status check under the block";
  EXPECT_TRUE(KVApplicationBlock::isUp());

  ASSERT_TRUE(KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate));
  settle(2);
  finishRequestsInFlight();
  settle();
  EXPECT_FALSE(KVApplicationBlock::isUp());
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_EQ(*dashboards, 1) << "the merchant's screens, once lifted";
  foundation::NotificationCenter::defaultCenter().removeObserver(observer);
}

// A sign-out while a login's finish waits for a block: the finish belonged to the session that
// ended, and the lift brings neither the dashboard nor the push registration.
TEST_P(ApplicationBlockTest, ASignOutForgetsALoginFinishWaitingForABlock) {
  ASSERT_TRUE(raise(Block::requiredUpdate));
  auto dashboards = std::make_shared<int>(0);
  const auto observer = foundation::NotificationCenter::defaultCenter().addObserver(
      MTDashboardReadyNotification, [dashboards](const foundation::Notification&) { ++*dashboards; });
  router_->didFinishLogin(nullptr, false);
  settle();
  EXPECT_TRUE(router_->holdsLoginFinish());
  MTNotificationManager::postUserDidSignOutNotification();
  settle(2);
  // Forgotten by the sign-out itself, not only passed over at the lift.
  EXPECT_FALSE(router_->holdsLoginFinish());
  finishRequestsInFlight();
  calls_->clear();
  sandbox().clearRequests();
  const auto registrations = log_->count("push.registerForRemoteNotifications");

  ASSERT_TRUE(KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate));
  settle(2);
  finishRequestsInFlight();
  settle();
  EXPECT_EQ(*dashboards, 0) << "the dashboard of the session that ended";
  EXPECT_EQ(log_->count("push.registerForRemoteNotifications"), registrations);
  EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
  EXPECT_FALSE(router_->automaticLoginResult().value_or(false));
  foundation::NotificationCenter::defaultCenter().removeObserver(observer);
}

// A screen that asks the back end again each time the application becomes active.
class RefreshingScreen : public FeatureScreen {
 public:
  RefreshingScreen() : FeatureScreen("KVRefreshingViewController") {}
  void becomeActiveUpdate() override {
    if (auto client = KVAPI::messageClient()) client->getMessagesPage(1, 10, [](const auto&, const auto&) {});
  }
};

// A block that comes while the application runs: leaving the window and taking it again sends
// nothing but the status check, also from a screen that asks again on each activation.
TEST_P(ApplicationBlockTest, AnActivationUnderABlockSendsOnlyTheStatusCheck) {
  auto delegate = std::make_shared<KVAppDelegate>();
  for (const auto block : {Block::requiredUpdate, Block::country}) {
    SCOPED_TRACE(blockName(block));
    loggedInRouter(GetParam());
    auto refreshing = std::make_shared<RefreshingScreen>();
    router_->presentModalViewController(refreshing, ui::ModalPresentationStyle::FullScreen, false);
    settle();
    ASSERT_TRUE(refreshing->isViewLoaded() && refreshing->view()->window());
    auto alert = raise(block, false);
    ASSERT_TRUE(alert);
    ui::Application::shared().setDelegate(delegate);
    calls_->clear();
    const auto before = featureRequests();
    for (int i = 0; i < 2; ++i) {
      ui::Application::shared().resignActive();
      ui::Application::shared().activate();
      settle();
      finishRequestsInFlight();
      settle();
    }
    EXPECT_EQ(featureRequests(), before);
    EXPECT_EQ(screensBuilt(), std::vector<std::string>{});
    EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
    ui::Application::shared().setDelegate(nullptr);
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
  }
}

// However a block goes, the request door follows at once: the country block's button (which signs
// out) lets go of what waited there, with no other request passing after it; the required update
// goes when the status answer lifts it.
TEST_P(ApplicationBlockTest, NothingStaysAtTheDoorHoweverTheBlockGoes) {
  for (const auto block : {Block::country, Block::requiredUpdate}) {
    SCOPED_TRACE(blockName(block));
    auto alert = raise(block);
    ASSERT_TRUE(alert);
    sandbox().clearRequests();
    auto told = std::make_shared<int>(0);
    KVAPI::messageClient()->getMessagesPage(1, 10, [told](const auto&, const auto&) { ++*told; });
    ASSERT_EQ(KVRequestDoor::heldCount(), 1u);
    settle(60);
    EXPECT_EQ(*told, 0);
    ASSERT_NO_FATAL_FAILURE(endBlock(block));
    settle();
    finishRequestsInFlight();
    settle();
    EXPECT_EQ(KVRequestDoor::heldCount(), 0u) << "nothing left waiting";
    EXPECT_FALSE(KVRequestDoor::isClosed());
    EXPECT_EQ(*told, 1) << "its caller hears once";
    std::size_t messages = 0;
    for (const auto& request : sandbox().requests()) messages += request.path.find("messages") != std::string::npos ? 1 : 0;
    EXPECT_LE(messages, 1u) << "sent at most once";
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
    // The country block's button ended the session: the next block comes over a login restored
    // as a start restores it, not over the ended one.
    configuration()->setAppUser(nullptr);
  }
}

// A caller's deadline over its own requests (an action's outcome check, a second press waiting for
// the first) runs on the door's clock: the time a block holds the requests counts against none of
// it, whichever block it is and however long it holds.
TEST_P(ApplicationBlockTest, ADeadlineOverRequestsCountsNoTimeABlockHeldThem) {
  for (const auto block : {Block::requiredUpdate, Block::country}) {
    SCOPED_TRACE(blockName(block));
    loggedInRouter(GetParam());
    auto fired = std::make_shared<int>(0);
    const double start = KVRequestDoor::openSeconds();
    auto deadline = KVRequestDoor::after(30, [fired] { ++*fired; });
    settle(10);
    ASSERT_TRUE(raise(block, false));
    const double openBefore = KVRequestDoor::openSeconds() - start;
    ASSERT_LT(openBefore, 30);
    for (int i = 0; i < 30; ++i) settle(10);
    EXPECT_EQ(*fired, 0) << "five minutes under the block";
    EXPECT_EQ(KVRequestDoor::openSeconds() - start, openBefore) << "the door's clock stood still";
    ASSERT_NO_FATAL_FAILURE(endBlock(block));
    foundation::RunLoop::main().drain();
    ASSERT_FALSE(KVRequestDoor::isClosed());
    const double left = 30 - (KVRequestDoor::openSeconds() - start);
    ASSERT_GT(left, 0.5);
    settle(left - 0.25);
    EXPECT_EQ(*fired, 0);
    settle(0.5);
    EXPECT_EQ(*fired, 1) << "at 30 s of the door open";
    EXPECT_FALSE(deadline.isPending());
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
  }
}

// A deadline owes its caller all the time the door was closed, however the block fell against it:
// come and gone before the deadline's time, held past that time, or twice. Each block is answered
// by its own button; the deadline comes once 30 s of the door open have passed, as counted here on
// the loop's clock from the moments each block came and went.
struct OwedTimeCase {
  const char* name;
  // For each block: the seconds the door is open before it, and the seconds it holds.
  std::vector<std::pair<double, double>> spans;
};

TEST_P(ApplicationBlockTest, ADeadlineOwesTheTimeTheDoorWasClosedHoweverTheBlockFell) {
  const OwedTimeCase cases[] = {
      {"10 s open, a block of 5 s gone before the deadline's time", {{10, 5}}},
      {"10 s open, a block of 5 minutes", {{10, 300}}},
      {"10 s open, a block of 5 s, 5 s open, a block of 5 minutes", {{10, 5}, {5, 300}}},
  };
  loggedInRouter(GetParam());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fired = std::make_shared<int>(0);
    auto deadline = KVRequestDoor::after(30, [fired] { ++*fired; });
    double open = 0;
    for (const auto& [openFor, closedFor] : c.spans) {
      settle(openFor);
      open += openFor;
      ASSERT_EQ(*fired, 0);
      auto block = raiseBlock(KVApplicationBlock::Kind::country);
      ASSERT_TRUE(block);
      ASSERT_TRUE(KVRequestDoor::isClosed());
      for (double held = 0; held < closedFor; held += 5) settle(std::min(5.0, closedFor - held));
      EXPECT_EQ(*fired, 0) << "nothing comes while the block holds";
      ASSERT_TRUE(ui::Interaction::chooseAlertAction("Open the store"));
      foundation::RunLoop::main().drain();
      ASSERT_FALSE(KVApplicationBlock::isUp());
    }
    const double left = 30 - open;
    settle(left - 0.25);
    EXPECT_EQ(*fired, 0) << "the time the door was closed is still owed";
    settle(0.5);
    EXPECT_EQ(*fired, 1) << "at 30 s of the door open";
    EXPECT_FALSE(deadline.isPending());
  }
}

// A block can end with no word to the door: its window is no longer the key one, the kept
// required update is dropped or outdated by a write of the settings that is not the status
// check's, or the blocks are forgotten (as a fixture does between cases, its alert left on screen).
// The door opens at once all the same, nobody asking it: the request that waited goes once, and a
// deadline whose time passed under the block comes when it has had its 30 s open.
enum class UnspokenEnd { anotherWindowKey, keptUpdateDropped, keptUpdateOutdated, blocksForgotten };

struct UnspokenEndCase {
  const char* name;
  UnspokenEnd end;
};

TEST_P(ApplicationBlockTest, ABlockThatEndsWithoutAWordOpensTheDoorAtOnce) {
  const UnspokenEndCase cases[] = {
      {"the block's window is no longer the key one", UnspokenEnd::anotherWindowKey},
      {"the kept required update dropped from the settings", UnspokenEnd::keptUpdateDropped},
      {"the kept required update rewritten to name this version", UnspokenEnd::keptUpdateOutdated},
      {"the blocks forgotten", UnspokenEnd::blocksForgotten},
  };
  const auto installed = foundation::Bundle::main().infoValue("CFBundleShortVersionString");
  ASSERT_TRUE(installed && installed->is_string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing of the case before: no block, nothing waiting, a fresh clock.
    KVBasicStore::setNilObject(std::nullopt, kRequiredUpdateBlock);
    KVApplicationBlock::reset();
    KVRequestDoor::reset();
    loggedInRouter(GetParam());
    sandbox().clearRequests();
    auto fired = std::make_shared<int>(0);
    auto deadline = KVRequestDoor::after(30, [fired] { ++*fired; });
    settle(10);
    std::shared_ptr<Alert> block;
    if (c.end == UnspokenEnd::anotherWindowKey || c.end == UnspokenEnd::blocksForgotten) {
      block = raiseBlock(KVApplicationBlock::Kind::country);
      ASSERT_TRUE(block);
    } else {
      ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(true));
    }
    ASSERT_TRUE(KVRequestDoor::isClosed());
    auto told = std::make_shared<int>(0);
    KVAPI::messageClient()->getMessagesPage(1, 10, [told](const auto&, const auto&) { ++*told; });
    ASSERT_EQ(KVRequestDoor::heldCount(), 1u);
    for (int i = 0; i < 12; ++i) settle(5);
    EXPECT_EQ(*fired, 0);
    EXPECT_EQ(*told, 0);

    std::shared_ptr<ui::Window> other;
    switch (c.end) {
      case UnspokenEnd::anotherWindowKey:
        other = ui::Window::create();
        other->makeKeyAndVisible();
        break;
      case UnspokenEnd::keptUpdateDropped:
        KVBasicStore::setNilObject(std::nullopt, kRequiredUpdateBlock);
        break;
      case UnspokenEnd::keptUpdateOutdated:
        KVBasicStore::setNilObject(Json{{"version", installed->get<std::string>()}}, kRequiredUpdateBlock);
        break;
      case UnspokenEnd::blocksForgotten:
        KVApplicationBlock::reset();
        break;
    }
    foundation::RunLoop::main().drain();
    const bool opened = KVRequestDoor::heldCount() == 0;
    EXPECT_TRUE(opened) << "gone at once, with nobody asking the door";
    if (!opened) continue;
    ASSERT_TRUE(waitFor([told] { return *told > 0; })) << "the request that waited was answered";
    settle(19.75);
    EXPECT_EQ(*fired, 0) << "10 s of its 30 s were open before the block";
    settle(0.5);
    EXPECT_EQ(*fired, 1) << "the door's clock runs again from the block's end";
    EXPECT_FALSE(deadline.isPending());
    finishRequestsInFlight();
    settle();
    EXPECT_EQ(*told, 1) << "its caller hears once";
    std::size_t messages = 0;
    for (const auto& request : sandbox().requests()) messages += request.path.find("messages") != std::string::npos ? 1 : 0;
    EXPECT_EQ(messages, 1u) << "sent once";
  }
  KVBasicStore::setNilObject(std::nullopt, kRequiredUpdateBlock);
}

INSTANTIATE_TEST_SUITE_P(BothIdioms, ApplicationBlockTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const ::testing::TestParamInfo<Idiom>& info) {
                           return info.param == Idiom::Phone ? std::string("Phone") : std::string("Tablet");
                         });

}  // namespace
}  // namespace router_test
