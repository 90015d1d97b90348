// A sign-out withdraws this device's push registration with the login that ends, whatever the
// registration asked before it is doing: still unanswered, held at the request door by a block,
// refused, or acted on with its answer lost. One withdrawal reaches the back end after every
// registration of that login that left (and once more after one whose answer was lost, once it
// could have landed) and before any of the next; one that could not go is kept and goes first at
// the next start. Against the sandbox, on the manual clock, on both idioms.
#include <gtest/gtest.h>

#include "Source/account/MTAccountModules.h"
#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAPIClientFactory.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVPushAPIClient.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVUser.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Keychain.h"
#include "platform/net/DataTask.h"
#include "tests/Source/notifications/WithdrawalFixture.h"
#include "tests/support/RaiseBlock.h"
#include "tests/support/ScopedLogSink.h"

namespace notifications_test {
namespace {

// How the merchant leaves, and where the registration asked before is at that moment.
enum class Way { accountScreen, countryBlockButton };
enum class Before { unanswered, heldAtTheDoor, refused, answerLost };
struct SignOutCase {
  Idiom idiom;
  Way way;
  Before before;
};

std::string wayName(Idiom idiom, Way way) {
  return std::string(idiom == Idiom::Phone ? "Phone" : "Tablet") +
         (way == Way::accountScreen ? "LogOut" : "CountryBlockButton");
}

std::string signOutCaseName(const testing::TestParamInfo<SignOutCase>& info) {
  static const char* const befores[] = {"Unanswered", "HeldAtTheDoor", "Refused", "AnswerLost"};
  return wayName(info.param.idiom, info.param.way) + befores[static_cast<int>(info.param.before)];
}

class WithdrawalAtSignOutTest : public WithdrawalFixture, public testing::WithParamInterface<SignOutCase> {};

TEST_P(WithdrawalAtSignOutTest, OneWithdrawalWithTheEndedLoginGoesAfterTheRegistrationBeforeIt) {
  const SignOutCase c = GetParam();
  auto manager = loggedInWithRegistration(c.idiom);
  const std::string path = registrationPath();
  const std::string endedLogin = authorizationNow();

  // The registration, and where it is when the merchant confirms leaving.
  switch (c.before) {
    case Before::unanswered:
      sandbox().script("POST", path, sandbox::Fault::held());
      break;
    case Before::refused:
      sandbox().script("POST", path,
                       sandbox::Fault::heldThen(sandbox::Fault::withStatus(403, R"({"error": "forbidden"})")));
      break;
    case Before::answerLost:
      sandbox().script("POST", path, sandbox::Fault::heldThen(sandbox::Fault::dropAfterHandling()));
      break;
    case Before::heldAtTheDoor:
      // A block came between the registration and the confirmation. The country block comes
      // before any registration of its own login: a required update holds this one, and the
      // country block follows it.
      ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(true));
      break;
  }
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  if (c.before == Before::heldAtTheDoor) {
    ASSERT_EQ(KVRequestDoor::heldCount(), 1u);
    if (c.way == Way::countryBlockButton) {
      ASSERT_NO_FATAL_FAILURE(raiseCountryBlock());
      ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(false));
      ASSERT_TRUE(KVRequestDoor::isClosed()) << "the country block holds it";
    }
  } else {
    ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("registration") == 1; }));
  }

  if (c.way == Way::accountScreen) {
    confirmLogOut(c.idiom);
  } else {
    if (c.before != Before::heldAtTheDoor) raiseCountryBlock();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_block_il_action")));
  }
  settle(1);
  if (c.before == Before::heldAtTheDoor) {
    // The registration never left, and never will: the withdrawal passes the block at once.
    EXPECT_TRUE(waitFor([] {
      settle(0.1);
      return withdrawals() == 1 && settled();
    })) << "a withdrawal waited for the block";
    // (The country block's button ends its block itself.)
    if (c.way == Way::accountScreen) {
      EXPECT_TRUE(KVRequestDoor::isClosed());
    }
  } else {
    EXPECT_EQ(withdrawals(), 0u) << "sent before the registration before it ended";
    EXPECT_TRUE(withdrawalKept()) << "not kept until answered";
  }

  // What was on its way ends.
  if (c.before == Before::heldAtTheDoor) {
    if (c.way == Way::accountScreen) keepRequiredUpdate(false);
  } else {
    sandbox().releaseHeld();
  }
  ASSERT_TRUE(waitFor([] {
    settle(0.1);
    return withdrawals() == 1 && settled();
  })) << withdrawals() << " withdrawals";
  // A registration whose answer was lost may land later still: the withdrawal goes once more
  // once it could have.
  const std::size_t expected = c.before == Before::answerLost ? 2 : 1;
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kMayLandSeconds + 10));
  ASSERT_TRUE(waitFor(settled));

  const auto heard = registrationPosts();
  ASSERT_EQ(withdrawals(), expected);
  const auto& withdrawal = heard.back();
  EXPECT_TRUE(channelsOf(withdrawal).empty()) << "a registration came after the withdrawal";
  EXPECT_EQ(withdrawal.path, path) << "for the business left";
  EXPECT_EQ(withdrawal.header("Authorization"), endedLogin) << "with the login that ended";
  EXPECT_LE(heard.size(), 1 + expected) << "the registration went more than once";
  EXPECT_FALSE(deviceRegistered()) << "the back end still sends the business left's pushes here";
  EXPECT_FALSE(withdrawalKept()) << "answered, yet kept for the next start";

  // The next login registers at once, after the withdrawal.
  loginAgain();
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] { return registrationPosts().size() == heard.size() + 1 && settled(); }));
  EXPECT_FALSE(channelsOf(registrationPosts().back()).empty());
  EXPECT_TRUE(deviceRegistered());
}

INSTANTIATE_TEST_SUITE_P(
    BothIdioms, WithdrawalAtSignOutTest,
    testing::Values(SignOutCase{Idiom::Phone, Way::accountScreen, Before::unanswered},
                    SignOutCase{Idiom::Phone, Way::accountScreen, Before::heldAtTheDoor},
                    SignOutCase{Idiom::Phone, Way::accountScreen, Before::refused},
                    SignOutCase{Idiom::Phone, Way::accountScreen, Before::answerLost},
                    SignOutCase{Idiom::Pad, Way::accountScreen, Before::unanswered},
                    SignOutCase{Idiom::Pad, Way::accountScreen, Before::heldAtTheDoor},
                    SignOutCase{Idiom::Pad, Way::accountScreen, Before::refused},
                    SignOutCase{Idiom::Pad, Way::accountScreen, Before::answerLost},
                    SignOutCase{Idiom::Phone, Way::countryBlockButton, Before::unanswered},
                    SignOutCase{Idiom::Pad, Way::countryBlockButton, Before::heldAtTheDoor},
                    SignOutCase{Idiom::Phone, Way::countryBlockButton, Before::refused},
                    SignOutCase{Idiom::Pad, Way::countryBlockButton, Before::answerLost}),
    signOutCaseName);

// The session ends when the merchant confirms leaving, with the withdrawal asked then, not once
// the screens have gone: a quit while the pop-over or the settings still slide away must leave no
// login for the next start to restore (it would show a business whose pushes no longer come
// here). The screens follow: the login screen, and one withdrawal with the login that ended.
struct ConfirmedCase {
  Idiom idiom;
  Way way;
};

std::string confirmedCaseName(const testing::TestParamInfo<ConfirmedCase>& info) {
  return wayName(info.param.idiom, info.param.way);
}

class SessionEndsAtConfirmationTest : public WithdrawalFixture, public testing::WithParamInterface<ConfirmedCase> {};

TEST_P(SessionEndsAtConfirmationTest, AQuitRightAfterTheConfirmationLeavesNoLoginToRestore) {
  const ConfirmedCase c = GetParam();
  auto manager = loggedInWithRegistration(c.idiom);
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  ASSERT_TRUE(waitFor([] { return settled() && deviceRegistered(); }));
  const std::string endedLogin = authorizationNow();
  const auto user = configuration()->appUser();
  ASSERT_TRUE(user);
  ASSERT_EQ(secretsForTheNextStart().size(), 3u);

  if (c.way == Way::accountScreen) {
    confirmLogOut(c.idiom);
  } else {
    // The block comes over the account screen the merchant has open.
    openAccountScreen(c.idiom);
    ASSERT_TRUE(waitFor([this] {
      settle(0.05);
      ui::Interaction::layout();
      return shownWithText(window_, "Log out") != nullptr;
    }));
    raiseCountryBlock();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_block_il_action")));
  }
  // The clock has not moved since the confirmation: the quit comes now.
  if (c.idiom == Idiom::Pad) {
    ASSERT_TRUE(router_->popoverPresentationController()) << "the account menu is not on its way out";
  }
  EXPECT_TRUE(withdrawalKept()) << "the withdrawal was not asked at the confirmation";
  EXPECT_EQ(secretsForTheNextStart(), std::vector<std::string>{}) << "kept for the next start";
  EXPECT_FALSE(user->token());
  EXPECT_FALSE(user->loginPassword());
  EXPECT_FALSE(KVConfigurationManager::sharedMananger().autologin()) << "the business left would be restored";

  // No quit: the screens follow.
  ASSERT_TRUE(waitFor([] {
    settle(0.05);
    return ui::Interaction::find("login_email") != nullptr;
  })) << "no login screen";
  if (c.idiom == Idiom::Pad) {
    EXPECT_FALSE(router_->popoverPresentationController());
  }
  ASSERT_TRUE(oneWithdrawalThenQuiet()) << withdrawals() << " withdrawals";
  EXPECT_EQ(registrationPosts().back().header("Authorization"), endedLogin) << "not with the login that ended";
  EXPECT_FALSE(deviceRegistered());
  EXPECT_FALSE(withdrawalKept());
}

INSTANTIATE_TEST_SUITE_P(BothIdioms, SessionEndsAtConfirmationTest,
                         testing::Values(ConfirmedCase{Idiom::Pad, Way::accountScreen},
                                         ConfirmedCase{Idiom::Pad, Way::countryBlockButton},
                                         ConfirmedCase{Idiom::Phone, Way::accountScreen},
                                         ConfirmedCase{Idiom::Phone, Way::countryBlockButton}),
                         confirmedCaseName);

// A withdrawal that could not go is kept (the ended login's token in the secret store only) and
// goes first at the next start, once; unless a registration of this device asked after it has
// been accepted since. A kept entry that cannot be read is dropped, and nothing is sent.
TEST_F(WithdrawalFixture, AWithdrawalThatCouldNotGoIsSentAtTheNextStartUnlessReplaced) {
  struct Case {
    const char* what;
    bool quitFirst;   // else its connection was lost
    bool replaced;    // a later login's registration was accepted before the quit
  };
  const Case cases[] = {
      {"the application quit before it went", true, false},
      {"its connection was lost", false, false},
      {"a later login registered this device", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sandbox().clearRequests();
    loginAgain();
    // A device token new to this start: it registers.
    KVBasicStore::setNilString(std::optional<std::string>(), KVPushRegistrationManager::kTokenKey);
    auto manager = std::make_shared<KVPushRegistrationManager>();
    manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    ASSERT_TRUE(waitFor([] { return registrationPosts().size() == 1 && settled(); }))
        << registrationPosts().size() << " registrations, " << net::DataTask::awaitedTaskCount() << " awaited";
    const std::string endedLogin = authorizationNow();
    sandbox().script("POST", registrationPath(), c.quitFirst ? sandbox::Fault::heldThenDropped() : sandbox::Fault::drop());
    std::vector<std::string> lines;
    ScopedLogSink capture([&lines](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
    manager->unregisterForNotificationChannels();
    KVAPI::authClient()->logout();
    if (c.quitFirst) {
      ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("registration") == 1; }));
    } else {
      ASSERT_TRUE(waitFor(settled));
    }
    capture.end();
    for (const auto& line : lines) EXPECT_EQ(line.find(endedLogin.substr(6)), std::string::npos) << line;
    ASSERT_TRUE(withdrawalKept());
    if (c.replaced) {
      loginAgain();
      manager->registerForNotificationChannels();
      ASSERT_TRUE(waitFor([] { return settled() && deviceRegistered(); }));
      EXPECT_FALSE(withdrawalKept());
    }
    // The quit: the manager goes with the process, and what was on its way never arrives.
    manager.reset();
    sandbox().releaseHeld();
    ASSERT_TRUE(waitFor(settled));
    const std::size_t before = registrationPosts().size();
    const std::size_t withdrawalsBefore = withdrawals();

    // The next start.
    auto next = std::make_shared<KVPushRegistrationManager>();
    next->sendKeptWithdrawals();
    ASSERT_TRUE(waitFor(settled));
    settle(120);
    ASSERT_TRUE(waitFor(settled)) << "a request of the next start was never answered";
    if (c.replaced) {
      // The withdrawal before it may still have landed: the start registers once more, and
      // withdraws nothing.
      EXPECT_EQ(withdrawals(), withdrawalsBefore) << "a replaced withdrawal went";
      EXPECT_EQ(registrationPosts().size(), before + 1);
      EXPECT_FALSE(channelsOf(registrationPosts().back()).empty());
      EXPECT_TRUE(deviceRegistered());
      continue;
    }
    ASSERT_EQ(registrationPosts().size(), before + 1);
    EXPECT_EQ(withdrawals(), withdrawalsBefore + 1);
    const auto withdrawal = registrationPosts().back();
    EXPECT_TRUE(channelsOf(withdrawal).empty());
    EXPECT_EQ(withdrawal.header("Authorization"), endedLogin);
    EXPECT_FALSE(deviceRegistered());
    // The one before it may still land (it left, unanswered): once more once it could have.
    ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kMayLandSeconds));
    EXPECT_EQ(withdrawals(), withdrawalsBefore + 2);
    EXPECT_EQ(registrationPosts().back().header("Authorization"), endedLogin);
    EXPECT_FALSE(deviceRegistered());
    EXPECT_FALSE(withdrawalKept());
    // Answered: a start after that sends nothing.
    auto third = std::make_shared<KVPushRegistrationManager>();
    third->sendKeptWithdrawals();
    settle(5);
    ASSERT_TRUE(waitFor(settled)) << "a request of the third start was never answered";
    EXPECT_EQ(registrationPosts().size(), before + 2);
  }

  // The requests the back end heard from the `before`th on.
  const auto heardSince = [](std::size_t before) {
    const auto all = sandbox().requests();
    return std::vector<sandbox::RecordedRequest>(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                                                 all.end());
  };
  // A damaged one that named this back end would be heard here, had it gone.
  const std::vector<std::string> damagedWithdrawals = {
      "not json", "[]", R"({"platform": 0, "deployment": 0, "id": 5})",
      R"({"platform": "0", "deployment": 0, "id": "a", "deviceToken": "0506", "authorization": "x", "baseURL": ")" +
          baseURL() + R"("})"};
  for (const std::string& damaged : damagedWithdrawals) {
    SCOPED_TRACE(damaged);
    // What the step before sent is answered before this start is counted.
    ASSERT_TRUE(waitFor(settled)) << "a request of the step before was never answered";
    ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret(damaged), kPushWithdrawalStoreKey));
    const std::size_t before = sandbox().requests().size();
    KVPushRegistrationManager start;
    start.sendKeptWithdrawals();
    settle(5);
    ASSERT_TRUE(waitFor(settled)) << "a request of this start was never answered";
    // The business still logged in is asked once more at a start (the withdrawal replaced before
    // may still land); nothing of the damaged entry goes.
    const auto heard = heardSince(before);
    EXPECT_LE(heard.size(), 1u);
    for (const auto& request : heard) {
      EXPECT_FALSE(channelsOf(request).empty()) << "a withdrawal went";
      EXPECT_EQ(request.header("Authorization"), authorizationNow()) << "not the registration of the login of now";
    }
    EXPECT_FALSE(withdrawalKept()) << "a damaged entry is kept for ever";
  }
  // The record itself, or one of its entries, damaged: what cannot be read goes, the rest stays.
  // (The stored login's business, registered: it stays.)
  const std::string kept = merchantUuidOf("10001");
  const std::string sound = R"("0//)" + kept + R"(/d-1": {"platform": 0, "deployment": 0, "merchantUUID": ")" + kept +
                            R"(", "deviceId": "d-1", "deviceToken": "0506", "authorization": "x", "baseURL": ")" +
                            baseURL() + R"(", "state": "registered"})";
  const std::vector<std::string> damagedRecords = {
      "not json", "[1]", R"({"0//u/d": 5})", R"({"0//u/d": {"platform": 0, "deployment": 0, "state": "withdraw"}})",
      "{" + sound + R"(, "1/DE/u-2/d-2": {"platform": 1, "state": "withdraw"}})"};
  for (const std::string& damaged : damagedRecords) {
    SCOPED_TRACE(damaged);
    ASSERT_TRUE(waitFor(settled)) << "a request of the step before was never answered";
    ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret(damaged), kPushRegistrationRecordStoreKey));
    const std::size_t before = sandbox().requests().size();
    KVPushRegistrationManager start;
    start.sendKeptWithdrawals();
    settle(5);
    ASSERT_TRUE(waitFor(settled)) << "a request of this start was never answered";
    EXPECT_EQ(heardSince(before).size(), 0u);
    EXPECT_FALSE(withdrawalKept()) << "a damaged entry is kept for ever";
    EXPECT_EQ(entryFor(kept).is_object(), damaged.find(kept) != std::string::npos) << "a sound entry went";
  }
}

}  // namespace
}  // namespace notifications_test
