// The alerts of the application that have no cancel button, and what Escape (and a click beside
// them) does there: a block stays; one whose only way on acknowledges goes through it, so the
// flow it holds goes on.

#include "tests/Source/account/AccountFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginViewController.h"
#include "Source/account/MerchantSelector/KVMerchantSelectorViewController.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorViewController.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Interaction.h"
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
    Alert::setAlertActionClass(factory_);
    DeeplinkManagerProtocol::setShared(nullptr);
    AccountFixture::TearDown();
  }

  static std::shared_ptr<MTLoginViewController> loginScreen() {
    auto field = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find("login_email"));
    return field ? std::dynamic_pointer_cast<MTLoginViewController>(field->delegate()) : nullptr;
  }
  static void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
    ASSERT_TRUE(ui::Interaction::tap(field));
    field->setText("");
    ASSERT_TRUE(ui::Interaction::type(text));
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

  std::shared_ptr<std::vector<std::string>> pressed_ = std::make_shared<std::vector<std::string>>();
  Alert::ActionFactory factory_;
};

INSTANTIATE_TEST_SUITE_P(Idioms, AlertsWithoutCancelTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? "Tablet" : "Phone"; });

TEST_P(AlertsWithoutCancelTest, EscapeKeepsABlockAndGoesThroughAnAcknowledgementThatCarriesTheFlow) {
  enum class Way { Escape, ClickBeside };
  struct Case {
    const char* alert;
    std::shared_ptr<ui::AlertController> (AlertsWithoutCancelTest::*show)();
    Way way;
    // Empty: the alert stays and nothing runs. Else the button whose handler runs.
    std::string runs;
    // What the handler's running shows (none to check: an empty function).
    std::function<bool(const AlertsWithoutCancelTest&)> wentOn;
  };
  foundation::Json statusAnswer;
  sandbox().data().update([&](foundation::Json& data) { statusAnswer = data["groundControl"]["update"]; });
  const auto choiceOfMerchant = [](const AlertsWithoutCancelTest& t) { return t.merchantChoiceShown(); };
  const std::vector<Case> cases = {
      {"the required update", &AlertsWithoutCancelTest::showRequiredUpdate, Way::Escape, "", {}},
      {"the required update", &AlertsWithoutCancelTest::showRequiredUpdate, Way::ClickBeside, "", {}},
      {"the country block", &AlertsWithoutCancelTest::showCountryBlock, Way::Escape, "", {}},
      {"the country block", &AlertsWithoutCancelTest::showCountryBlock, Way::ClickBeside, "", {}},
      {"No access at a login through a link", &AlertsWithoutCancelTest::showNoAccessAtLogin, Way::Escape, "OK",
       choiceOfMerchant},
      {"No access at a login through a link", &AlertsWithoutCancelTest::showNoAccessAtLogin, Way::ClickBeside, "", {}},
      {"the login's help after many attempts", &AlertsWithoutCancelTest::showLoginHelp, Way::Escape, "Dismiss", {}},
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
      EXPECT_EQ(ui::Interaction::pressEscape(), !c.runs.empty());
    } else {
      ui::Interaction::tapOutside();
    }
    settle();
    if (c.runs.empty()) {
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
    } else {
      EXPECT_NE(ui::Interaction::visibleAlert(), alert);
      EXPECT_EQ(*pressed_, std::vector<std::string>{c.runs});
      if (c.wentOn) {
        EXPECT_TRUE(waitFor([&] {
          settle(0.1);
          return c.wentOn(*this);
        })) << "the flow goes on";
      }
    }
    if (auto shown = ui::Interaction::visibleAlert()) shown->dismiss(false);
    settle();
    // The next case starts from no login, no link held and the status service's usual answer.
    sandbox().data().update([&](foundation::Json& data) { data["groundControl"]["update"] = statusAnswer; });
    DeeplinkManagerProtocol::setShared(nullptr);
    configuration()->setAppUser(nullptr);
    EXPECT_TRUE(foundation::UserDefaults::standard().removeAll());
    EXPECT_TRUE(foundation::Keychain::standard().removeAll());
  }
}

}  // namespace
}  // namespace account_test
