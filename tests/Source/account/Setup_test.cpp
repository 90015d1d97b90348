// The setup run that finishes a login for the sandbox's demo merchant: the merchant chosen
// without screens, its features fetched, its keys persisted, the delegate told.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/Setup/MTSetupPresenter.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/shell/module/MTAbstractError.h"

namespace account_test {
namespace {

// Runs MTSetupPresenter against the sandbox and checks what is heard from it, and in which order.
// The delegate and an observer of MTMerchantDidChangeNotification append to one list, `heard`, so
// a single comparison covers both the events and their sequence. Each test restores a login first,
// starts the presenter through run(), and reads the list, the store and the sandbox's requests
// once run() has settled. The cases are a plain success, a features request that fails, and an
// identifier that is refused.
class RecordingSetupDelegate : public MTSetupDelegateProtocol {
 public:
  void didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>& merchant, const std::shared_ptr<KVPlace>& place) override {
    // Merchant 10001 without a place gives "finish:10001"; with a place whose identifier is 7 it
    // would give "finish:10001@7". A missing identifier shows as "?".
    heard.push_back("finish:" + (merchant ? merchant->identifier().value_or("?") : std::string("<none>")) +
                    (place ? "@" + place->identifier().value_or("?") : std::string()));
    // As the router does: the delegate closes the flow's screens.
    if (auto root = closeFrom.lock(); root && root->presentedViewController()) root->dismiss(false);
  }
  void didFailSetupWithError(const std::shared_ptr<MTAbstractError>& error) override {
    heard.push_back("fail:" + std::to_string(error ? error->code() : 0));
    if (auto root = closeFrom.lock(); root && root->presentedViewController()) root->dismiss(false);
  }
  std::vector<std::string> heard;
  std::weak_ptr<ui::ViewController> closeFrom;
};

class SetupTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    delegate_ = std::make_shared<RecordingSetupDelegate>();
    // The lambda reaches delegate_ through `this`, so delegate_ is made before the observer is
    // added, and TearDown removes the observer while the fixture still stands.
    observer_ = foundation::NotificationCenter::defaultCenter().addObserver(
        MTMerchantDidChangeNotification, [this](const foundation::Notification&) { delegate_->heard.push_back("merchantDidChange"); });
  }
  void TearDown() override {
    foundation::NotificationCenter::defaultCenter().removeObserver(observer_);
    AccountFixture::TearDown();
  }
  void run(const std::function<void(MTSetupPresenter&)>& start) {
    auto setup = MTSetupPresenter::presenterWithConfiguredDependencies();
    setup->setDelegate(delegate_);
    start(*setup);
    // rfind at position 0 is a starts-with test. A merchantDidChange alone does not end the wait,
    // since the delegate's finish comes after it; `setup` holds the presenter until then.
    settleUntil([&] { return !delegate_->heard.empty() && delegate_->heard.back().rfind("merchantDidChange", 0) != 0; });
  }

  std::shared_ptr<RecordingSetupDelegate> delegate_;
  foundation::ObserverToken observer_{};
};

TEST_F(SetupTest, OneMerchantIsSetUpWithoutScreensAndPersisted) {
  auto user = restoreLogin();
  ASSERT_TRUE(user);
  // The merchant accounts as the login left them.
  bool done = false;
  KVAPI::merchantClient()->getMerchantAccounts(user->loginName(), foundation::Secret(user->loginPassword().value_or("")),
                                               [&](const auto&, const auto&) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  run([](MTSetupPresenter& setup) { setup.presentViewFromViewController(nullptr, MTPresentationStyleModalNotAnimated); });
  // Comparing the whole list also rules out a second notification or a second finish.
  EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"merchantDidChange", "finish:10001"}));
  EXPECT_EQ(requestsTo("/features").size(), 1u);
  const auto merchant = sandbox().data().merchantWithId("10001").value();
  EXPECT_EQ(KVBasicStore::stringForKey(kMerchantPermalinkStoreKey), merchant.value("permalink", std::string("?")));
  EXPECT_EQ(log_->count("push.registerForNotificationChannels"), 1u);
  EXPECT_FALSE(KXProgressHUD::isVisible());
}

TEST_F(SetupTest, FailedFeaturesStillFinishWithTheMerchantLogin) {
  auto user = restoreLogin();
  ASSERT_TRUE(user && user->merchantLogin());
  const std::string features = "v2/merchants/" + user->merchantLogin()->uuid().value_or("?") + "/features";
  sandbox().script("GET", features, sandbox::Fault::withStatus(500), -1);
  run([](MTSetupPresenter& setup) { setup.didSelectMerchantWithIdentifier("10001"); });
  sandbox().clearFaults();
  // Shows that the features were asked for and failed; without this, a setup that skipped the
  // request would pass too.
  EXPECT_FALSE(sandbox().requests("GET", features).empty());
  EXPECT_EQ(delegate_->heard.back(), "finish:10001");
  EXPECT_EQ(KVBasicStore::stringForKey(kMerchantIdStoreKey), std::optional<std::string>("10001"));
}

TEST_F(SetupTest, AnUnknownMerchantFailsAndLeavesTheCurrentOneAlone) {
  auto user = restoreLogin();
  ASSERT_TRUE(user && user->merchantLogin());
  const auto before = storedState();
  run([](MTSetupPresenter& setup) { setup.didSelectMerchantWithIdentifier("99999"); });
  // No merchantDidChange stands before the failure, so observers are not told of a change that did
  // not happen.
  EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"fail:449"}));
  EXPECT_EQ(storedState(), before);
  EXPECT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>("10001"));
  // The identifier is refused before any features are fetched for it.
  EXPECT_TRUE(requestsTo("/features").empty());
}

}  // namespace
}  // namespace account_test
