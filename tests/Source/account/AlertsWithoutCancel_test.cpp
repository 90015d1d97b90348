// The alerts of the application that have no cancel button, and what Escape (and a click beside
// them) does there: a block stays, whatever its buttons; one whose only way on acknowledges goes
// through it, so the flow it holds goes on; a question of several answers closes answering none.

#include "tests/Source/account/AccountFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginViewController.h"
#include "Source/account/MerchantSelector/KVMerchantSelectorViewController.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorViewController.h"
#include "Source/backend/KVAPI.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/growth/MTGrowthModules.h"
#include "Source/growth/Unpause/UnpauseNotificationBanner.h"
#include "Source/growth/Unpause/UnpausePresenter.h"
#include "Source/growth/Unpause/UnpauseViewController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/TextField.h"

namespace account_test {
namespace {

class AlertsWithoutCancelTest : public AccountFixture, public ::testing::WithParamInterface<Idiom> {
 public:
  void SetUp() override {
    AccountFixture::SetUp();
    factory_ = Alert::alertActionClass();
    // Every button of the application's alerts writes down its title when its handler runs.
    auto pressed = pressed_;
    Alert::setAlertActionClass([pressed](const std::string& title, ui::AlertActionStyle style,
                                         ui::AlertAction::Handler handler) {
      return ui::AlertAction::make(title, style, [pressed, handler](ui::AlertAction& action) {
        pressed->push_back(action.title());
        if (handler) handler(action);
      });
    });
  }
  void TearDown() override {
    unpause_.reset();
    Alert::setAlertActionClass(factory_);
    DeeplinkManagerProtocol::setShared(nullptr);
    AccountFixture::TearDown();
  }

  // Waits for the alert of that title; others that come first (the status check's suggested
  // update) are answered with their cancel.
  std::shared_ptr<ui::AlertController> waitForAlert(const std::string& title) {
    std::shared_ptr<ui::AlertController> found;
    EXPECT_TRUE(waitFor([&] {
      settle(0.1);
      auto alert = ui::Interaction::visibleAlert();
      if (alert && alert->alertTitle().value_or("") == title) found = alert;
      else if (alert && !alert->actions().empty() && alert->actions()[0]->style() == ui::AlertActionStyle::Cancel) {
        ui::Interaction::chooseAlertAction(std::size_t{0});
      }
      return found != nullptr;
    })) << "no alert \"" << title << "\"";
    settle();
    return found;
  }
  // The list of the user's merchants, wherever the setup flow shows it.
  static bool merchantChoiceShown(const std::shared_ptr<ui::ViewController>& from) {
    if (!from) return false;
    if (std::dynamic_pointer_cast<MTMerchantSelectorViewController>(from) ||
        std::dynamic_pointer_cast<KVMerchantSelectorViewController>(from)) {
      return true;
    }
    for (const auto& child : from->childViewControllers()) {
      if (merchantChoiceShown(child)) return true;
    }
    return merchantChoiceShown(from->presentedViewController());
  }
  bool merchantChoiceShown() const { return window_ && merchantChoiceShown(window_->rootViewController()); }

  // The status check's suggested update, when it comes, answered with its cancel.
  void answerStatusAlerts() {
    waitFor([&] {
      settle(0.1);
      auto up = ui::Interaction::visibleAlert();
      if (up && !up->actions().empty() && up->actions()[0]->style() == ui::AlertActionStyle::Cancel) {
        ui::Interaction::chooseAlertAction(std::size_t{0});
      }
      return !ui::Interaction::visibleAlert();
    }, 2.0);
  }
  // The required update: the status service names a newer version that must be installed.
  std::shared_ptr<ui::AlertController> showRequiredUpdate() {
    loggedInRouter(GetParam());
    sandbox().data().update([](foundation::Json& data) {
      data["groundControl"]["update"] = {{"force_version", "9.0.0"}, {"latest_link", "https://apps.example.invalid/x"}};
    });
    KVGroundControlManager::checkAppStatusForced(true);
    return waitForAlert("Update");
  }
  // The country block: a merchant logged in where the application may not be used.
  std::shared_ptr<ui::AlertController> showCountryBlock() {
    loggedInRouter(GetParam());
    configuration()->setAppCountry(KVCountry::fetchWithIdentifier(std::string(KVCountryBlocker::kBlockedAPICountryCode)));
    EXPECT_TRUE(KVCountryBlocker::blockILCountry());
    return waitForAlert("Application not available");
  }
  // "No access": a link held while logged out names a merchant the user who logs in may not use.
  std::shared_ptr<ui::AlertController> showNoAccessAtLogin() {
    chooseCountry("US");
    auto router = makeRouter(GetParam());
    router->setupInitialApplicationEntryPoint();
    settle();
    auto links = DeeplinkManager::sharedInstance();
    links->setMarketplaceHosts(std::vector<std::string>{"merchant.example.invalid"});
    EXPECT_FALSE(links->handleDeeplinkURLWithUrl("https://merchant.example.invalid/merchant/center/deals?mid=blue-door-bakery"));
    EXPECT_EQ(links->preselectedMerchant(), "blue-door-bakery");
    auto screen = loginScreen();
    if (!screen) return nullptr;
    typeInto(screen->emailTextField(), "manager@harbour.example");
    typeInto(screen->passwordTextField(), "harbour-demo");
    EXPECT_TRUE(ui::Interaction::tap(screen->loginButton()));
    return waitForAlert("No access");
  }
  // The login's help after many failed attempts: three choices, the last one "Dismiss".
  std::shared_ptr<ui::AlertController> showLoginHelp() {
    chooseCountry("US");
    auto router = makeRouter(GetParam());
    router->setupInitialApplicationEntryPoint();
    settle();
    auto screen = loginScreen();
    if (!screen) return nullptr;
    auto presenter = std::dynamic_pointer_cast<MTLoginPresenter>(screen->presenter());
    if (!presenter) return nullptr;
    presenter->interactor()->setLoginAttemptsCount(2 * MTLoginError::kHelpThreshold);
    screen->showLoginError(MTLoginError::loginErrorWithError(std::make_shared<foundation::DomainError>("KVError", 5000),
                                                             2 * MTLoginError::kHelpThreshold,
                                                             presenter->getLoginErrorRecoverer()));
    return waitForAlert("Still having trouble?");
  }
  // "Why not now?": Harbour Coffee's paused deal offered again by the marketplace's message, its
  // banner tapped, and "Not now" on the screen it opens. Two answers, neither a cancel.
  std::shared_ptr<ui::AlertController> showWhyNotNow() {
    StoredLogin harbour;
    harbour.username = "manager@harbour.example";
    harbour.merchantId = "10003";
    loggedInRouter(GetParam(), harbour);
    MTGrowthModules::registerModules();
    // The messages stored, as the messages manager has them before it builds the offer.
    auto fetched = std::make_shared<bool>(false);
    KVAPI::messageClient()->getMessagesPage(1, 25, [fetched](const auto&, const auto&) { *fetched = true; });
    EXPECT_TRUE(waitFor([&] { return *fetched; }));
    unpause_ = std::dynamic_pointer_cast<UnpausePresenter>(
        MTRouterModules::presenterWithConfiguredDependencies(MTUnpauseMessageHandlerProtocol::kPresenterClass));
    if (!unpause_) return nullptr;
    unpause_->setSafetyCheck([] { return true; });
    unpause_->setMessageUUID(std::string(kUnpauseMessage));
    unpause_->eventHandleUnpauseMessage();
    EXPECT_TRUE(waitFor([&] {
      settle(0.5);
      return unpause_->unpauseBanner() && unpause_->unpauseBanner()->notificationView();
    })) << "no banner";
    answerStatusAlerts();
    if (!unpause_->unpauseBanner()) return nullptr;
    // A status alert that came over it sent it back in line: tapped once it is on screen again.
    EXPECT_TRUE(waitFor([&] {
      settle(0.1);
      return unpause_->unpauseBanner()->notificationView()->superview() != nullptr;
    })) << "the banner did not come back";
    EXPECT_TRUE(ui::Interaction::tap(unpause_->unpauseBanner()->notificationView()->actionButton()));
    // The screen, once the deal it offers has come.
    std::shared_ptr<UnpauseViewController> screen;
    EXPECT_TRUE(waitFor([&] {
      settle(0.1);
      screen = std::dynamic_pointer_cast<UnpauseViewController>(unpause_->view());
      return screen && screen->unpauseDO();
    })) << "no un-pause screen";
    settle();
    if (!screen) return nullptr;
    EXPECT_TRUE(ui::Interaction::tap(screen->notNowButton()));
    return waitForAlert("Why not now?");
  }
  // The un-pause screen is still up, and neither answer of "Why not now?" ran: no reminder
  // stored (the first answer), no message acknowledged (the second).
  bool unpauseScreenStaysUnanswered() const {
    return ui::Interaction::find("unpause_not_now") != nullptr &&
           !KVBasicStore::boolForKey(UnpausePresenter::kRemindKey) &&
           sandbox().requests("PUT", std::string(kHarbourCoffeePath) + "/messages/" + kUnpauseMessage).empty();
  }

  static constexpr const char* kUnpauseMessage = "7301";
  static constexpr const char* kHarbourCoffeePath = "v2/merchants/3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e03";

  std::shared_ptr<std::vector<std::string>> pressed_ = std::make_shared<std::vector<std::string>>();
  Alert::ActionFactory factory_;
  std::shared_ptr<UnpausePresenter> unpause_;
};

INSTANTIATE_TEST_SUITE_P(Idioms, AlertsWithoutCancelTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? "Tablet" : "Phone"; });

TEST_P(AlertsWithoutCancelTest, EscapeKeepsABlockAndGoesThroughAnAcknowledgementThatCarriesTheFlow) {
  enum class Way { Escape, ClickBeside };
  // What becomes of the alert: it stays and nothing runs; the button `runs` names runs; it goes
  // and none of its buttons runs.
  enum class Outcome { Stays, GoesThrough, ClosesAnsweringNone };
  struct Case {
    const char* alert;
    std::shared_ptr<ui::AlertController> (AlertsWithoutCancelTest::*show)();
    Way way;
    Outcome outcome;
    std::string runs;
    // What shows that the flow went on as it should (none to check: an empty function).
    std::function<bool(const AlertsWithoutCancelTest&)> wentOn;
  };
  foundation::Json statusAnswer;
  sandbox().data().update([&](foundation::Json& data) { statusAnswer = data["groundControl"]["update"]; });
  const auto choiceOfMerchant = [](const AlertsWithoutCancelTest& t) { return t.merchantChoiceShown(); };
  const auto unanswered = [](const AlertsWithoutCancelTest& t) { return t.unpauseScreenStaysUnanswered(); };
  const std::vector<Case> cases = {
      {"the required update", &AlertsWithoutCancelTest::showRequiredUpdate, Way::Escape, Outcome::Stays, "", {}},
      {"the required update", &AlertsWithoutCancelTest::showRequiredUpdate, Way::ClickBeside, Outcome::Stays, "", {}},
      {"the country block", &AlertsWithoutCancelTest::showCountryBlock, Way::Escape, Outcome::Stays, "", {}},
      {"the country block", &AlertsWithoutCancelTest::showCountryBlock, Way::ClickBeside, Outcome::Stays, "", {}},
      {"No access at a login through a link", &AlertsWithoutCancelTest::showNoAccessAtLogin, Way::Escape,
       Outcome::GoesThrough, "OK", choiceOfMerchant},
      {"No access at a login through a link", &AlertsWithoutCancelTest::showNoAccessAtLogin, Way::ClickBeside,
       Outcome::Stays, "", {}},
      {"the login's help after many attempts", &AlertsWithoutCancelTest::showLoginHelp, Way::Escape,
       Outcome::GoesThrough, "Dismiss", {}},
      {"Why not now? of the paused deal", &AlertsWithoutCancelTest::showWhyNotNow, Way::Escape,
       Outcome::ClosesAnsweringNone, "", unanswered},
      {"Why not now? of the paused deal", &AlertsWithoutCancelTest::showWhyNotNow, Way::ClickBeside,
       Outcome::ClosesAnsweringNone, "", unanswered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.alert) + (c.way == Way::Escape ? ", Escape" : ", a click beside"));
    ui::Application::shared().reset();
    auto alert = (this->*c.show)();
    ASSERT_TRUE(alert);
    ASSERT_EQ(ui::Interaction::visibleAlert(), alert);
    pressed_->clear();
    const std::size_t sent = sandbox().requestCount();
    if (c.way == Way::Escape) {
      EXPECT_EQ(ui::Interaction::pressEscape(), c.outcome != Outcome::Stays);
    } else {
      ui::Interaction::tapOutside();
    }
    settle();
    switch (c.outcome) {
      case Outcome::Stays:
        EXPECT_EQ(ui::Interaction::visibleAlert(), alert) << "it stays";
        EXPECT_TRUE(pressed_->empty());
        EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
        EXPECT_EQ(sandbox().requestCount(), sent) << "nothing sent";
        if (c.way == Way::Escape) {
          // A second Escape does not take it away either.
          EXPECT_FALSE(ui::Interaction::pressEscape());
          settle();
          EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
        }
        break;
      case Outcome::GoesThrough:
        EXPECT_NE(ui::Interaction::visibleAlert(), alert);
        EXPECT_EQ(*pressed_, std::vector<std::string>{c.runs});
        if (c.wentOn) {
          EXPECT_TRUE(waitFor([&] {
            settle(0.1);
            return c.wentOn(*this);
          })) << "the flow goes on";
        }
        break;
      case Outcome::ClosesAnsweringNone:
        EXPECT_FALSE(ui::Interaction::visibleAlert()) << "it goes";
        EXPECT_TRUE(pressed_->empty());
        settle(2);
        EXPECT_EQ(sandbox().requestCount(), sent) << "nothing sent";
        if (c.wentOn) {
          EXPECT_TRUE(c.wentOn(*this)) << "no answer chosen";
        }
        break;
    }
    if (auto shown = ui::Interaction::visibleAlert()) shown->dismiss(false);
    settle();
    unpause_.reset();
    // The next case starts from no login, no link held and the status service's usual answer.
    sandbox().data().update([&](foundation::Json& data) { data["groundControl"]["update"] = statusAnswer; });
    DeeplinkManagerProtocol::setShared(nullptr);
    configuration()->setAppUser(nullptr);
    EXPECT_TRUE(foundation::UserDefaults::standard().removeAll());
    EXPECT_TRUE(foundation::Keychain::standard().removeAll());
  }
}

// A block holds the application whatever its buttons: one that only acknowledges (marked through
// the application's alert or on the button itself) is not gone through by Escape, and one of two
// buttons is not closed answering neither. Neither Escape nor a click beside (beside the sheet's
// box on the phone, beside its pop-over on the tablet) takes it away, and nothing runs.
TEST_P(AlertsWithoutCancelTest, ABlockStaysWhateverItsButtons) {
  enum class Buttons { AcknowledgesMarkedThroughTheAlert, AcknowledgesMarkedOnTheButton, TwoButtons };
  enum class Way { Escape, ClickBeside };
  struct Case {
    const char* name;
    ui::AlertControllerStyle style;
    Buttons buttons;
  };
  const Case cases[] = {
      {"an alert whose one button acknowledges, marked through the alert", ui::AlertControllerStyle::Alert,
       Buttons::AcknowledgesMarkedThroughTheAlert},
      {"an alert whose one button acknowledges, marked on the button", ui::AlertControllerStyle::Alert,
       Buttons::AcknowledgesMarkedOnTheButton},
      {"an alert of two buttons", ui::AlertControllerStyle::Alert, Buttons::TwoButtons},
      {"a sheet whose one button acknowledges", ui::AlertControllerStyle::ActionSheet,
       Buttons::AcknowledgesMarkedOnTheButton},
      {"a sheet of two buttons", ui::AlertControllerStyle::ActionSheet, Buttons::TwoButtons},
  };
  const std::string title = "Not available here";
  for (const auto& c : cases) {
    for (const Way way : {Way::Escape, Way::ClickBeside}) {
      SCOPED_TRACE(std::string(c.name) + (way == Way::Escape ? ", Escape" : ", a click beside"));
      ui::Application::shared().reset();
      loggedInRouter(GetParam());
      answerStatusAlerts();
      std::shared_ptr<Alert> block;
      if (c.buttons == Buttons::AcknowledgesMarkedThroughTheAlert) {
        block = Alert::initWithTitle(title, std::string("This application cannot be used here."), c.style, std::nullopt,
                                     {}, std::vector<std::string>{"OK"}, [](long, const std::string&) {});
        block->setAcknowledgingAction(0);
      } else {
        auto controller = Alert::makeController(title, std::string("This application cannot be used here."), c.style);
        auto first = Alert::alertActionClass()(c.buttons == Buttons::TwoButtons ? "Open the store" : "OK",
                                               ui::AlertActionStyle::Default, nullptr);
        first->setAcknowledges(c.buttons != Buttons::TwoButtons);
        controller->addAction(first);
        if (c.buttons == Buttons::TwoButtons) {
          controller->addAction(Alert::alertActionClass()("Log out", ui::AlertActionStyle::Destructive, nullptr));
        }
        block = Alert::withController(controller);
      }
      auto controller = block->controller();
      controller->setModalInPopover(true);
      if (c.style == ui::AlertControllerStyle::ActionSheet && GetParam() == Idiom::Pad) {
        // A sheet on the tablet is a pop-over from what asked for it.
        controller->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        auto popover = controller->popoverPresentationController();
        ASSERT_TRUE(popover);
        popover->setSourceView(window_->rootViewController()->view());
        popover->setSourceRect({100, 100, 44, 44});
      }
      ASSERT_TRUE(block->showFrom(Alert::activeModalViewController()));
      auto alert = waitForAlert(title);
      ASSERT_EQ(alert, controller);
      pressed_->clear();
      const std::size_t sent = sandbox().requestCount();
      if (way == Way::Escape) {
        EXPECT_FALSE(ui::Interaction::pressEscape());
        settle();
        EXPECT_FALSE(ui::Interaction::pressEscape()) << "nor a second Escape";
      } else {
        ui::Interaction::tapOutside();
      }
      settle();
      EXPECT_EQ(ui::Interaction::visibleAlert(), alert) << "it stays";
      EXPECT_TRUE(pressed_->empty()) << "nothing runs";
      EXPECT_EQ(sandbox().requestCount(), sent) << "nothing sent";
      alert->dismiss(false);
      settle();
      configuration()->setAppUser(nullptr);
      EXPECT_TRUE(foundation::UserDefaults::standard().removeAll());
      EXPECT_TRUE(foundation::Keychain::standard().removeAll());
    }
  }
}

}  // namespace
}  // namespace account_test
