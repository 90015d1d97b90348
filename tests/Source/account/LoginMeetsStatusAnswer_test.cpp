// A typed login meets what the status check answers after it: the required update (a block) and
// the suggested one, whenever that answer comes during the login's finish (before it, while the
// login screen goes, once the home screen is up), for one business, several and on the EMEA back
// end, on both idioms. A sign-out and a change of business keep a block and the alerts in line.

#include "tests/Source/account/AccountFixture.h"

#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Source/account/Login/MTLoginViewController.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/net/DataTask.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace account_test {
namespace {

constexpr const char* kStatusPath = "mx/v1/mobile/groundcontrol";
constexpr const char* kBlockText = "can no longer be used";
constexpr const char* kSuggestedText = "3.5.0";

struct TypedLogin {
  const char* name;
  const char* user;
  const char* password;
  const char* country;
  const char* business;  // the one chosen from the list; none when the user has one
  const char* uuid;      // the business's
};

const TypedLogin kOneBusiness{"OneBusiness", "owner@bluedoor.example", "bluedoor-demo", "US", nullptr,
                              "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01"};
const TypedLogin kSeveralBusinesses{"SeveralBusinesses", "manager@harbour.example", "harbour-demo", "US",
                                    "Harbour Coffee", "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e03"};
const TypedLogin kEmea{"Emea", "inhaber@lindenhof.example", "lindenhof-demo", "DE", nullptr,
                       "7c0e9d4b-2a6f-4f3e-8d21-6b5a4c3d2e01"};

void PrintTo(const TypedLogin& login, std::ostream* out) { *out << login.name; }

// When the status answer comes, counted from the login's finish.
enum class Moment { beforeTheFinish, whileTheLoginGoes, afterTheHomeScreen };

std::string nameOf(Moment moment) {
  switch (moment) {
    case Moment::beforeTheFinish: return "BeforeTheFinish";
    case Moment::whileTheLoginGoes: return "WhileTheLoginGoes";
    case Moment::afterTheHomeScreen: return "AfterTheHomeScreen";
  }
  return "?";
}

// A tap at the text's centre, as a finger would (a label takes no touch, what holds it does).
bool tapText(const std::string& text) {
  ui::Interaction::layout();
  auto found = router_test::RouterFixture::shownWithText(ui::Application::shared().keyWindow(), text);
  if (!found) return false;
  const ui::Rect frame = found->convertRectTo(found->bounds(), nullptr);
  return ui::Interaction::tapAt({frame.midX(), frame.midY()});
}

bool alertSays(const std::shared_ptr<ui::AlertController>& alert, const std::string& text) {
  return alert && alert->message().value_or("").find(text) != std::string::npos;
}

class StatusAnswerFixture : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    Alert::discardWaitingAlerts();
  }
  void TearDown() override {
    sandbox().releaseHeld();
    finishRequestsInFlight();
    Alert::discardWaitingAlerts();
    KVApplicationBlock::reset();
    AccountFixture::TearDown();
  }

  bool finished() const { return router_ && router_->automaticLoginResult().value_or(false); }

  static void retireThisVersion() {
    sandbox().data().update([](foundation::Json& data) { data["groundControl"]["update"]["force_version"] = "99.0.0"; });
  }

  // The login screen of a fresh start on the idiom, the country chosen at an earlier start; the
  // user and password typed and "Log in" tapped.
  void typeLogin(Idiom idiom, const TypedLogin& login) {
    chooseCountry(login.country);
    makeRouter(idiom)->setupInitialApplicationEntryPoint();
    settle();
    auto screen = loginScreen();
    ASSERT_TRUE(screen);
    typeInto(screen->emailTextField(), login.user);
    typeInto(screen->passwordTextField(), login.password);
    ASSERT_TRUE(ui::Interaction::tap(screen->loginButton()));
  }

  // Goes on with the login as a person would, `step` seconds at a time: the business chosen from
  // the list, the tablet's tour skipped, until the login has finished or `until` holds; nothing
  // is pressed while an alert covers the screens.
  void goOn(const TypedLogin& login, double step, const std::function<bool()>& until) {
    for (int i = 0; i < 400 && !finished() && !until(); ++i) {
      // The answers of the requests under way first (those the sandbox holds stay out).
      waitFor([] { return net::DataTask::awaitedTaskCount() <= sandbox().heldRequests(); });
      settle(step);
      if (ui::Interaction::visibleAlert()) continue;
      if (login.business && !chosen_ && tapText(login.business)) chosen_ = true;
      if (auto skip = ui::Interaction::find("onboarding_skip")) ui::Interaction::tap(skip);
    }
  }

  bool chosen_ = false;
};

class LoginMeetsStatusAnswerTest
    : public StatusAnswerFixture,
      public ::testing::WithParamInterface<std::tuple<Idiom, TypedLogin, Moment>> {
 protected:
  Idiom idiom() const { return std::get<0>(GetParam()); }
  const TypedLogin& login() const { return std::get<1>(GetParam()); }
  Moment moment() const { return std::get<2>(GetParam()); }

  // The typed login with the status answer held until the moment; then the login goes on to its
  // end (or as far as it can under a block). `answered` says the answer has been taken in.
  void logInMeetingTheAnswerAt(const std::function<bool()>& answered) {
    sandbox().script("GET", kStatusPath, sandbox::Fault::held());
    // The business's features are the setup's last question before the login finishes: held too
    // when the answer is to come before the finish.
    const bool holdFinish = moment() == Moment::beforeTheFinish;
    if (holdFinish) {
      for (const std::string prefix : {"v2/", "v2/DE/", "v2/de/"}) {
        sandbox().script("GET", prefix + "merchants/" + login().uuid + "/features", sandbox::Fault::held());
      }
    }
    typeLogin(idiom(), login());
    ASSERT_TRUE(waitFor([] { return sandbox().heldRequests(kStatusPath) == 1; })) << "no status check after the login";

    switch (moment()) {
      case Moment::beforeTheFinish:
        goOn(login(), 0.25, [] { return sandbox().heldRequests("/features") == 1; });
        ASSERT_EQ(sandbox().heldRequests("/features"), 1u) << "the business's features were not asked for";
        ASSERT_FALSE(finished());
        sandbox().releaseHeld(kStatusPath);
        ASSERT_TRUE(waitFor(answered)) << "the status answer was not taken in";
        sandbox().releaseHeld("/features");
        break;
      case Moment::whileTheLoginGoes:
        // Small steps: the login screen is still on its way out when the finish has begun.
        goOn(login(), 0.02, [] { return false; });
        ASSERT_TRUE(finished());
        EXPECT_TRUE(loginScreen()) << "the login screen has gone already";
        sandbox().releaseHeld(kStatusPath);
        ASSERT_TRUE(waitFor(answered)) << "the status answer was not taken in";
        break;
      case Moment::afterTheHomeScreen:
        goOn(login(), 0.25, [] { return false; });
        ASSERT_TRUE(finished());
        settle(2);
        sandbox().releaseHeld(kStatusPath);
        ASSERT_TRUE(waitFor(answered)) << "the status answer was not taken in";
        break;
    }
    goOn(login(), 0.25, [] { return false; });
    settle(2);
  }
};

// The required update holds the application whenever its answer comes: it is what is on top at
// the end, and nothing under it takes a tap.
TEST_P(LoginMeetsStatusAnswerTest, TheRequiredUpdateStaysOnTop) {
  retireThisVersion();
  logInMeetingTheAnswerAt([] { return KVApplicationBlock::isUp(); });
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert) << "no alert on top";
  EXPECT_TRUE(alertSays(alert, kBlockText)) << alert->message().value_or("");
  EXPECT_EQ(KVApplicationBlock::current(), KVApplicationBlock::Kind::requiredUpdate);
  EXPECT_FALSE(ui::Interaction::pressEscape());
  settle();
  EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
}

// The suggested update is seen after the login, whenever its answer comes.
TEST_P(LoginMeetsStatusAnswerTest, TheSuggestedUpdateIsShownAfterIt) {
  logInMeetingTheAnswerAt([] {
    return alertSays(ui::Interaction::visibleAlert(), kSuggestedText) || Alert::numberOfWaitingAlerts() > 0;
  });
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert) << "the suggested update was lost";
  EXPECT_TRUE(alertSays(alert, kSuggestedText)) << alert->message().value_or("");
  EXPECT_FALSE(KVApplicationBlock::isUp());
  // Answered, it goes for good.
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
  settle(2);
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Logins, LoginMeetsStatusAnswerTest,
    ::testing::Combine(::testing::Values(Idiom::Phone, Idiom::Pad),
                       ::testing::Values(kOneBusiness, kSeveralBusinesses, kEmea),
                       ::testing::Values(Moment::beforeTheFinish, Moment::whileTheLoginGoes, Moment::afterTheHomeScreen)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == Idiom::Pad ? "Tablet" : "Phone") + "_" +
             std::get<1>(info.param).name + "_" + nameOf(std::get<2>(info.param));
    });

class ScreensGoUnderAlertsTest : public StatusAnswerFixture, public ::testing::WithParamInterface<Idiom> {
 protected:
  // The required update, raised by a status check that names a newer forced version.
  static std::shared_ptr<ui::AlertController> raiseBlock() {
    retireThisVersion();
    KVGroundControlManager::checkAppStatusForced(true);
    EXPECT_TRUE(waitFor([] { return KVApplicationBlock::isUp(); }));
    settle();
    auto alert = ui::Interaction::visibleAlert();
    EXPECT_TRUE(alertSays(alert, kBlockText));
    return alert;
  }
  // Two alerts: the first up, the second waiting for its turn.
  static void showTwoAlerts() {
    Alert::showAlertWithTitle(std::string("First"), std::string("Shown first"), std::string("OK"));
    Alert::showAlertWithTitle(std::string("Second"), std::string("Waiting for its turn"), std::string("OK"));
    settle();
    ASSERT_TRUE(ui::Interaction::visibleAlert());
    ASSERT_EQ(ui::Interaction::visibleAlert()->alertTitle(), std::optional<std::string>("First"));
    ASSERT_EQ(Alert::numberOfWaitingAlerts(), 1u);
  }
  // The two alerts come up in turn, each answered as it comes.
  static void expectTwoAlertsInTurn() {
    for (const char* title : {"First", "Second"}) {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert) << title << " was lost";
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(title));
      ASSERT_TRUE(ui::Interaction::chooseAlertAction("OK"));
      settle();
    }
    EXPECT_FALSE(ui::Interaction::visibleAlert());
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 0u);
  }
  void signOut() {
    MTNotificationManager::postUserDidSignOutNotification();
    waitFor([] { return net::DataTask::awaitedTaskCount() == 0; });
    settle(2);
    EXPECT_TRUE(loginScreen()) << "the sign-out did not lead to the login screen";
  }

  // The list of businesses opened from the home screen, a business chosen, its features held: the
  // change of business waits until the test lets it go on.
  void chooseAnotherBusinessHeld() {
    StoredLogin harbour;
    harbour.username = "manager@harbour.example";
    harbour.merchantId = "10003";
    loggedInRouter(GetParam(), harbour);
    waitFor([] { return net::DataTask::awaitedTaskCount() == 0; });
    settle(2);
    sandbox().script("GET", "v2/merchants/3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e02/features", sandbox::Fault::held());
    router_->presentMerchantSelectorViewControllerAnimated(true, {});
    ASSERT_TRUE(waitFor([] {
      settle(0.25);
      return tapText("Harbour Grill");
    })) << "no list of businesses";
    ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("/features") == 1; }));
  }
  void letTheChangeGoOn() {
    sandbox().releaseHeld("/features");
    for (int i = 0; i < 8; ++i) {
      waitFor([] { return net::DataTask::awaitedTaskCount() == 0; });
      settle(1);
    }
  }
};

// A sign-out (a session that ended) with the block up: the login screen comes, and the block is
// still over it.
TEST_P(ScreensGoUnderAlertsTest, ASignOutKeepsTheBlockOnTop) {
  loggedInRouter(GetParam());
  auto block = raiseBlock();
  ASSERT_TRUE(block);
  signOut();
  EXPECT_EQ(ui::Interaction::visibleAlert(), block);
  EXPECT_EQ(KVApplicationBlock::current(), KVApplicationBlock::Kind::requiredUpdate);
}

// A sign-out with an alert up and another waiting: both come, in turn, over the login screen.
TEST_P(ScreensGoUnderAlertsTest, ASignOutKeepsTheAlertsInLine) {
  loggedInRouter(GetParam());
  showTwoAlerts();
  signOut();
  expectTwoAlertsInTurn();
}

// A change of business whose answer comes with an alert up over the list and another waiting:
// both come, in turn, over the new business's home screen.
TEST_P(ScreensGoUnderAlertsTest, AChangeOfBusinessKeepsTheAlertsInLine) {
  chooseAnotherBusinessHeld();
  showTwoAlerts();
  letTheChangeGoOn();
  EXPECT_EQ(KVConfigurationManager::sharedMananger().merchantName(), std::optional<std::string>("Harbour Grill"));
  expectTwoAlertsInTurn();
}

// The block coming over the list while a change of business is under way: it stays on top.
TEST_P(ScreensGoUnderAlertsTest, AChangeOfBusinessKeepsTheBlockOnTop) {
  chooseAnotherBusinessHeld();
  auto block = raiseBlock();
  ASSERT_TRUE(block);
  letTheChangeGoOn();
  EXPECT_EQ(ui::Interaction::visibleAlert(), block);
  EXPECT_EQ(KVApplicationBlock::current(), KVApplicationBlock::Kind::requiredUpdate);
}

INSTANTIATE_TEST_SUITE_P(Idioms, ScreensGoUnderAlertsTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? "Tablet" : "Phone"; });

}  // namespace
}  // namespace account_test
