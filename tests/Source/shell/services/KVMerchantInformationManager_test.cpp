#include <gtest/gtest.h>

#include "Source/backend/KVRequestDoor.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVMerchantInformationManager.h"
#include "platform/net/DataTask.h"
#include "tests/Source/shell/services/ShellServicesFixture.h"
#include "tests/support/RaiseBlock.h"

namespace {

constexpr double kInfoNow = 788918400.0;
constexpr const char* kUUID = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";

class KVMerchantInformationManagerTest : public ShellServicesFixture {
 public:
  void SetUp() override {
    ShellServicesFixture::SetUp();
    foundation::RunLoop::main().useManualClock(kInfoNow);
  }
  std::string featuresPath() const { return std::string("merchants/") + kUUID + "/features"; }
};

TEST_F(KVMerchantInformationManagerTest, RefreshesDailyWhileALoginCanBeRestored) {
  restoreLogin();

  // Nothing stored: both requests go out and the time is stored first.
  KVMerchantInformationManager::checkMerchantInformation();
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), kInfoNow);
  ASSERT_TRUE(waitFor([&] { return log_->count("push.registerForNotificationChannels") == 1; }));
  EXPECT_EQ(requestsTo("merchant_accounts/me").size(), 1u);
  EXPECT_EQ(requestsTo(featuresPath()).size(), 1u);

  // 10 minutes later: nothing.
  foundation::RunLoop::main().advance(600);
  KVMerchantInformationManager::checkMerchantInformation();
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), kInfoNow);

  // 86,400 s after the last refresh: nothing; 86,401 s: sent.
  KVBasicStore::setNilNumber(kInfoNow + 600 - 86400, kLastMerchantInfoCheckTimeInterval);
  KVMerchantInformationManager::checkMerchantInformation();
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), kInfoNow + 600 - 86400);
  KVBasicStore::setNilNumber(kInfoNow + 600 - 86401, kLastMerchantInfoCheckTimeInterval);
  KVMerchantInformationManager::checkMerchantInformation();
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), kInfoNow + 600);
  ASSERT_TRUE(waitFor([&] { return log_->count("push.registerForNotificationChannels") == 2; }));
  EXPECT_EQ(requestsTo("merchant_accounts/me").size(), 2u);
}

// The time of the last refresh is kept across runs, so it is a wall time: one later than now
// means the wall clock stepped back since, and the refresh is due rather than put off by the step.
TEST_F(KVMerchantInformationManagerTest, ARefreshTimeLaterThanNowAfterTheWallClockSteppedBackIsDue) {
  restoreLogin();
  auto& loop = foundation::RunLoop::main();
  const struct {
    double wallStep;
    bool due;
  } steps[] = {{-60, true}, {60, false}, {-365 * 86400.0, true}, {3600, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "wall step " << step.wallStep);
    const double refreshedAt = loop.now();
    KVBasicStore::setNilNumber(refreshedAt, kLastMerchantInfoCheckTimeInterval);
    const auto before = requestsTo("merchant_accounts/me").size();
    loop.stepWallClock(step.wallStep);
    loop.advance(10);
    KVMerchantInformationManager::checkMerchantInformation();
    EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), step.due ? loop.now() : refreshedAt);
    ASSERT_TRUE(waitFor([&] {
      return requestsTo("merchant_accounts/me").size() == before + (step.due ? 1 : 0) &&
             net::DataTask::runningTaskCount() == 0;
    }));
  }
}

TEST_F(KVMerchantInformationManagerTest, NoRestorableLoginMeansNoRequestAndNoTime) {
  KVMerchantInformationManager::checkMerchantInformation();
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), 0);
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(sandbox().requests().empty());
}

TEST_F(KVMerchantInformationManagerTest, AFailedFeaturesRequestSkipsThePushRegistration) {
  restoreLogin();
  sandbox().script("GET", std::string("v2/") + featuresPath(), sandbox::Fault::withStatus(500));
  KVMerchantInformationManager::checkMerchantInformation();
  ASSERT_TRUE(waitFor([&] { return requestFinished("/features"); }));
  EXPECT_EQ(requestsTo(featuresPath()).size(), 1u);
  EXPECT_EQ(log_->count("push.registerForNotificationChannels"), 0u);
  // The time stays: the next attempt waits a day.
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), kInfoNow);
}

TEST_F(KVMerchantInformationManagerTest, AFailedAccountsRequestStillAsksForTheFeatures) {
  restoreLogin();
  sandbox().script("GET", "v2/merchant_accounts/me", sandbox::Fault::withStatus(503));
  KVMerchantInformationManager::checkMerchantInformation();
  ASSERT_TRUE(waitFor([&] { return log_->count("push.registerForNotificationChannels") == 1; }));
  EXPECT_EQ(requestsTo(featuresPath()).size(), 1u);
}

TEST_F(KVMerchantInformationManagerTest, TheRefreshForTheAutomaticLoginIgnoresTheTime) {
  restoreLogin();
  KVBasicStore::setNilNumber(kInfoNow, kLastMerchantInfoCheckTimeInterval);
  KVMerchantInformationManager::checkMerchantInformationForAutologin();
  ASSERT_TRUE(waitFor([&] { return log_->count("push.registerForNotificationChannels") == 1; }));
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), kInfoNow);
}

}  // namespace

namespace {

// A check whose accounts answer comes after a block went up (the required update, kept as the
// status check keeps it): its features request waits at the request door, and with it the push
// registration that would follow; both go once after the lift.
TEST_F(KVMerchantInformationManagerTest, ACheckOnItsWayWhenABlockComesSendsNothingMoreUntilTheLift) {
  restoreLogin();
  sandbox().script("GET", "v2/merchant_accounts/me", sandbox::Fault::held());
  KVMerchantInformationManager::checkMerchantInformationForAutologin();
  ASSERT_TRUE(waitFor([&] { return requestsTo("merchant_accounts/me").size() == 1; }));

  keepRequiredUpdate(true);
  EXPECT_EQ(requestsTo(featuresPath()).size(), 0u);
  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([] { return net::DataTask::runningTaskCount() == 0; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(requestsTo(featuresPath()).size(), 0u);
  EXPECT_EQ(log_->count("push.registerForNotificationChannels"), 0u);
  EXPECT_EQ(KVRequestDoor::heldCount(), 1u);

  keepRequiredUpdate(false);
  ASSERT_TRUE(waitFor([&] { return log_->count("push.registerForNotificationChannels") == 1; }));
  EXPECT_EQ(requestsTo(featuresPath()).size(), 1u);
  EXPECT_EQ(requestsTo("merchant_accounts/me").size(), 1u);
}

}  // namespace
