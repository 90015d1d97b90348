#include "app/DemoRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/TrustPolicy.h"
#include "platform/services/MailComposer.h"
#include "tests/support/SandboxFixture.h"

namespace {

constexpr const char* kTokenPath = "v2/oauth/access_token";
constexpr const char* kDemoUser = "owner@bluedoor.example";

// The demo's login against a stand-in of its own process (`--server`), as main() starts it.
class DemoRunLoginTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    options_.serverURL = baseURL();
    auto started = demo_.start(options_);
    ASSERT_TRUE(started.ok()) << started.error().message;
    ASSERT_TRUE(options_.settingsDirectory);
    // The demo's own settings folder, with its defaults and secrets, as main() gives it.
    foundation::UserDefaults::setSettingsDirectory(*options_.settingsDirectory);
    foundation::UserDefaults::resetStandardForTesting();
    foundation::Keychain::resetStandardForTesting();
    KVConfigurationManager::sharedMananger().setServerURLOverride(baseURL());
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) {
      std::lock_guard lock(mutex_);
      logged_.push_back(line);
    });
  }
  void TearDown() override {
    finishRequestsInFlight();
    foundation::Log::resetSink();
    KVConfigurationManager::sharedMananger().setServerURLOverride(std::nullopt);
    demo_.stop();
    foundation::UserDefaults::setSettingsDirectory(std::nullopt);
    foundation::UserDefaults::resetStandardForTesting();
    foundation::Keychain::resetStandardForTesting();
    SandboxFixture::TearDown();
  }
  // What the login printed.
  std::string logIn() {
    testing::internal::CaptureStdout();
    demo_.logIn();
    return testing::internal::GetCapturedStdout();
  }
  bool loggedLine(const std::string& part) {
    std::lock_guard lock(mutex_);
    for (const auto& line : logged_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  static bool tokenStored() { return KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey).has_value(); }

  AppOptions options_;
  DemoRun demo_;
  std::mutex mutex_;
  std::vector<std::string> logged_;
};

TEST_F(DemoRunLoginTest, AnswersInTimeStoreTheLogin) {
  const std::string printed = logIn();
  EXPECT_NE(printed.find("logged in as " + std::string(kDemoUser)), std::string::npos) << printed;
  EXPECT_TRUE(tokenStored());
}

// A required update kept from an earlier run (the same settings folder) holds the demo too: its
// login is not made, nothing reaches the stand-in and no login is stored.
TEST_F(DemoRunLoginTest, UnderAKeptRequiredUpdateNoLoginIsMadeAndNothingIsSent) {
  ASSERT_TRUE(KVBasicStore::setNilObject(foundation::Json{{"version", "99.0.0"}}, kRequiredUpdateBlock));
  sandbox().clearRequests();
  const std::string printed = logIn();
  EXPECT_NE(printed.find("a required update kept from an earlier run holds the application; the demo login is not made"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("logged in as"), std::string::npos) << printed;
  EXPECT_TRUE(sandbox().requests().empty());
  EXPECT_FALSE(tokenStored());
  EXPECT_FALSE(KVBasicStore::stringForKey(kUserIdStoreKey));
}

// The token answer is held past the login's wait: the login says it timed out and the
// application starts logged out; the answer, or the failure, that comes after the login returned
// changes nothing and ends nothing. The stand-in holds the request until the login has given up
// (so the answer comes after the wait however slow the machine), and the request is counted once
// it has arrived: on a loaded machine it may reach the stand-in only after the 0.2 s.
TEST_F(DemoRunLoginTest, ATokenAnswerHeldPastTheWaitTimesOutAndItsLateCompletionIsHarmless) {
  struct Case {
    const char* name;
    sandbox::Fault fault;
  };
  const Case cases[] = {
      {"the answer comes after the wait", sandbox::Fault::held()},
      {"the connection closes unanswered after the wait", sandbox::Fault::heldThenDropped()},
  };
  demo_.setAnswerWaitSeconds(0.2);
  for (const auto& [name, fault] : cases) {
    SCOPED_TRACE(name);
    {
      std::lock_guard lock(mutex_);
      logged_.clear();
    }
    sandbox().script("POST", kTokenPath, fault);
    const auto asked = sandbox().requests("POST", kTokenPath).size();
    const std::string printed = logIn();
    EXPECT_NE(printed.find("the demo login of " + std::string(kDemoUser) +
                           " failed: timed out: no answer from the server within 0.2 s; starting logged out"),
              std::string::npos)
        << printed;
    ASSERT_TRUE(waitFor([] { return sandbox().heldRequests(kTokenPath) == 1; })) << "the token request reached the stand-in";
    EXPECT_EQ(sandbox().requests("POST", kTokenPath).size(), asked + 1);
    sandbox().releaseHeld(kTokenPath);
    // The completion runs once the stand-in lets the answer go; its store is gone by then.
    ASSERT_TRUE(waitFor([this] { return loggedLine("answer dropped"); }));
    finishRequestsInFlight();
    EXPECT_FALSE(tokenStored());
  }
}

// Why the login failed is said: refused by the server with its status, or a certificate that is
// not trusted (with the option that trusts the server's authority).
TEST_F(DemoRunLoginTest, AFailedLoginSaysWhy) {
  sandbox().script("POST", kTokenPath, sandbox::Fault::withStatus(500));
  std::string printed = logIn();
  EXPECT_NE(printed.find("failed: refused by the server (HTTP 500); starting logged out"), std::string::npos) << printed;

  ASSERT_TRUE(net::TrustPolicy::setAdditionalCAFile(std::nullopt).ok());
  printed = logIn();
  EXPECT_NE(printed.find("failed: the server's certificate is not trusted (give the server's CA file with "
                         "--ca-file); starting logged out"),
            std::string::npos)
      << printed;
  EXPECT_FALSE(tokenStored());
}

// A support message that no mail program took stays in the demo's outbox, where the alert said
// it is: the demo empties its settings at its start and end but keeps the outbox, and a run in a
// temporary folder (another demo holds the usual one) leaves its outbox behind and says where.
TEST(DemoRunOutboxTest, MessagesNoMailProgramTookOutliveTheDemo) {
  char pattern[] = "/tmp/mc-demo-outbox-XXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const std::filesystem::path settings = pattern;
  foundation::UserDefaults::setSettingsDirectory(settings);
  for (const bool heldElsewhere : {false, true}) {
    SCOPED_TRACE(heldElsewhere ? "a temporary folder" : "the demo's own folder");
    LinkHandoff::InstanceLock other;
    if (heldElsewhere) other = LinkHandoff::claimInstance(DemoRun::demoFolder(settings));
    ASSERT_EQ(other.held(), heldElsewhere);
    AppOptions options;
    options.serverURL = "https://127.0.0.1:9/";
    std::filesystem::path message, setting;
    {
      DemoRun demo;
      testing::internal::CaptureStdout();
      ASSERT_TRUE(demo.start(options).ok());
      const std::filesystem::path folder = *options.settingsDirectory;
      EXPECT_EQ(folder == DemoRun::demoFolder(settings), !heldElsewhere) << folder;
      message = services::MailComposer::outboxDirectory(folder) / "message.eml";
      setting = folder / "settings.json";
      std::filesystem::create_directories(message.parent_path());
      std::ofstream(message) << "Subject: help\r\n";
      std::ofstream(setting) << "{}";
      demo.stop();
      const std::string printed = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(std::filesystem::exists(message)) << message;
      EXPECT_FALSE(std::filesystem::exists(setting));
      if (heldElsewhere) {
        EXPECT_NE(printed.find("the support messages of this run stay in " + message.parent_path().string()),
                  std::string::npos)
            << printed;
        std::filesystem::remove_all(folder);
      }
    }
    if (!heldElsewhere) {
      // The next demo starts from empty settings, and the message is still there.
      DemoRun next;
      AppOptions again;
      again.serverURL = options.serverURL;
      testing::internal::CaptureStdout();
      ASSERT_TRUE(next.start(again).ok());
      next.stop();
      testing::internal::GetCapturedStdout();
      EXPECT_TRUE(std::filesystem::exists(message));
    }
  }
  foundation::UserDefaults::setSettingsDirectory(std::nullopt);
  std::filesystem::remove_all(settings);
}

}  // namespace
