#pragma once

// The shell's services against the sandbox: a fresh in-memory store filled from the defaults
// file with every server answering at the sandbox, empty user defaults and secret store, the
// status service on the sandbox, recording stand-ins for the router and the push registration,
// and helpers that store a demo login the way the login module does.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVGroundControlAPIClient.h"
#include "Source/backend/KVNetworkPerformanceRecorder.h"
#include "Source/backend/KVRemoteErrorLogger.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/MTGroundControl.h"
#include "Source/tracking/Tracking.h"
#include "metrics/KXMetrics.h"
#include "metrics/KXNetworkPerformance.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/CrashReporter.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/SandboxFixture.h"

// What the recording stand-ins saw, in order, shared by all of them.
struct NeighbourLog {
  std::vector<std::string> calls;
  void add(std::string call) { calls.push_back(std::move(call)); }
  // Matches whole entries only: "push.didRegister:32" is not counted under "push.didRegister".
  std::size_t count(const std::string& call) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c == call ? 1 : 0;
    return n;
  }
};

// The router's part in start-up and activation: a root in a key window, the topmost presented
// controller, and the calls recorded.
class RecordingRouter : public MTFeatureRouterProtocol {
 public:
  // The log must not be null, as the recording methods write through it unchecked.
  explicit RecordingRouter(std::shared_ptr<NeighbourLog> log) : log_(std::move(log)) {}
  std::shared_ptr<ui::ViewController> rootViewController() override {
    log_->add("router.rootViewController");
    // The hook runs after the call is logged and before the root is handed out, so a test can look
    // at the state at the very moment the root is asked for.
    if (onRoot) onRoot();
    return root();
  }
  void setupInitialApplicationEntryPoint() override { log_->add("router.setupInitialApplicationEntryPoint"); }
  // Follows the chain of presented controllers to its end: if the root presents A and A presents
  // B, the answer is B. It is null until a root has been made, because it neither creates one nor
  // logs the call.
  std::shared_ptr<ui::ViewController> activeModalViewController() override {
    auto top = root_;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
  }
  // Only recorded: no screen appears and the stored login stays.
  void presentLoginScreenViewControllerAndLogout() override { log_->add("router.presentLoginScreenViewControllerAndLogout"); }

  // Creates the root on first use and returns the same object from then on. It leaves no log
  // entry, so tests can call it without disturbing the counts for rootViewController.
  std::shared_ptr<ui::ViewController> root() {
    if (!root_) root_ = std::make_shared<ui::ViewController>();
    return root_;
  }
  // Shows the root in a key window, as the launch does.
  void showInWindow() {
    // Held in a member so that the window lives as long as the router.
    window_ = ui::Window::create();
    window_->setRootViewController(root());
    window_->makeKeyAndVisible();
  }
  // Looks one level deep, at what the root itself presents. Null means there is no root, nothing
  // is presented, or the presented controller is not an alert.
  std::shared_ptr<ui::AlertController> presentedAlert() const {
    return root_ ? std::dynamic_pointer_cast<ui::AlertController>(root_->presentedViewController()) : nullptr;
  }
  std::function<void()> onRoot;

 private:
  std::shared_ptr<NeighbourLog> log_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
};

class RecordingPushRegistration : public KVPushRegistrationManagerProtocol {
 public:
  explicit RecordingPushRegistration(std::shared_ptr<NeighbourLog> log) : log_(std::move(log)) {}
  void registerForRemoteNotifications() override { log_->add("push.registerForRemoteNotifications"); }
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& token) override {
    // Only the length is kept: a token of 32 bytes is logged as "push.didRegister:32".
    log_->add("push.didRegister:" + std::to_string(token.size()));
  }
  void didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error) override {
    log_->add("push.didFail:" + std::to_string(error.code()));
  }
  void registerForNotificationChannels() override { log_->add("push.registerForNotificationChannels"); }

 private:
  std::shared_ptr<NeighbourLog> log_;
};

class ShellServicesFixture : public SandboxFixture {
 public:
  void SetUp() override {
    // Runs before the rest because the sandbox's address and port are needed further down.
    SandboxFixture::SetUp();
    ASSERT_TRUE(foundation::UserDefaults::standard().removeAll());
    ASSERT_TRUE(foundation::Keychain::standard().removeAll());
    ui::Application::shared().reset();
    Tracking::setSharedInstance(nullptr);
    MTGroundControl::resetSharedInstanceForTesting();
    KVApplicationBlock::reset();
    // An earlier test's block still in line for a window (a block waits for whichever comes)
    // would come over this test's screens.
    Alert::discardWaitingAlerts();
    KVRequestDoor::reset();
    KVGroundControlManager::reset();
    // The fixture keeps its own pointer to the object it installs as shared, so tests read exactly
    // what the code under test wrote.
    performance_ = std::make_shared<KVInMemoryNetworkPerformanceRecorder>();
    KVNetworkPerformanceRecorder::setShared(performance_);
    remoteLog_ = std::make_shared<KVInMemoryRemoteErrorLogger>();
    KVRemoteErrorLogger::setShared(remoteLog_);

    log_ = std::make_shared<NeighbourLog>();
    router_ = std::make_shared<RecordingRouter>(log_);
    MTFeatureRouterProtocol::setShared(router_);
    push_ = std::make_shared<RecordingPushRegistration>(log_);
    KVPushRegistrationManagerProtocol::setShared(push_);

    auto& manager = KVConfigurationManager::sharedMananger();
    // The manager outlives the test. Without this, a configuration left by an earlier test would
    // satisfy the assertion below even if loading had failed.
    manager.setConfiguration(nullptr);
    // Set ahead of the loading, so the servers answer at the sandbox from the first request on.
    manager.setServerURLOverride(baseURL());
    // Takes host and port without a scheme.
    KVGroundControlAPIClient::setStatusServiceHost("127.0.0.1:" + std::to_string(sandbox().port()));
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    manager.loadUserDefaultsFromFile();
    ASSERT_TRUE(manager.configuration());
    // Comes after the load, because the API layer has to take up the new configuration and not the
    // cleared one.
    KVAPI::refreshConfiguration();
  }

  void TearDown() override {
    // Handlers of open requests may still reach the router, the model or the recorders, so they
    // finish before any of these is removed.
    finishRequestsInFlight();
    MTFeatureRouterProtocol::setShared(nullptr);
    KVPushRegistrationManagerProtocol::setShared(nullptr);
    KVModel::cleanUp();
    auto& manager = KVConfigurationManager::sharedMananger();
    manager.setServerURLOverride(std::nullopt);
    // Tests may switch this on; it lives in the process-wide manager and would carry over into the
    // next test.
    manager.setStoredLoginSetAside(false);
    KVGroundControlAPIClient::setStatusServiceHost(std::nullopt);
    KVNetworkPerformanceRecorder::setShared(nullptr);
    KVRemoteErrorLogger::setShared(nullptr);
    Tracking::setSharedInstance(nullptr);
    KXNetworkPerformance::clearSharedInstance();
    KXMetrics::resetLibraryForTesting();
    services::CrashReporter::shared().resetForTesting();
    MTGroundControl::resetSharedInstanceForTesting();
    KVGroundControlManager::reset();
    ui::Application::shared().reset();
    SandboxFixture::TearDown();
  }

  static std::shared_ptr<KVConfiguration> configuration() {
    return KVConfigurationManager::sharedMananger().configuration();
  }

  // The demo data's user entry.
  static foundation::Json demoUser(const std::string& username) {
    auto user = sandbox().data().userNamed(username);
    // An unknown name marks the test as failed but does not stop it, since a fatal assertion
    // cannot be used in a function that returns a value. The caller goes on with an empty object.
    EXPECT_TRUE(user) << username;
    return user.value_or(foundation::Json::object());
  }

  // The defaults describe a complete login, so a test sets only the fields it is about. Without a
  // placeId no place keys are written.
  struct StoredLogin {
    std::string username = "owner@bluedoor.example";
    std::string merchantId = "10001";
    std::string country = "US";
    bool withMerchantUUID = true;
    std::optional<std::string> placeId;
    std::optional<std::string> token;  // nothing: a live token of the sandbox
    long accessLevel = 1;
    bool staffMode = false;
  };

  // Writes the login keys as the login module stores them; answers the token stored.
  std::string storeLogin(const StoredLogin& login) {
    const auto user = demoUser(login.username);
    // An unknown merchant id is not reported: the lookup falls back to an empty object, and its
    // name and uuid are then stored as empty text.
    const auto merchant = sandbox().data().merchantWithId(login.merchantId).value_or(foundation::Json::object());
    // A given token is stored as it is, which lets a test store one the sandbox did not issue.
    const std::string token = login.token ? *login.token : sandbox().issueToken(user);
    KVBasicStore::setNilString(sandbox::idText(user["id"]), kUserIdStoreKey);
    // User name, password and token go to the keychain; the other keys use the plain setters.
    KVBasicStore::setInKeyChainNilString(foundation::Secret(login.username), kUserNameStoreKey);
    KVBasicStore::setInKeyChainNilString(foundation::Secret(user.value("password", "")), kUserPasswordStoreKey);
    KVBasicStore::setInKeyChainNilString(foundation::Secret(token), kUserTokenStoreKey);
    KVBasicStore::setNilString(login.country, kCountryStoreKey);
    KVBasicStore::setNilString(login.merchantId, kMerchantIdStoreKey);
    // Skipping leaves the key unwritten and does not clear it, so a value from an earlier call in
    // the same test would remain. The same holds for the place keys below.
    if (login.withMerchantUUID) KVBasicStore::setNilString(merchant.value("uuid", ""), kMerchantUUIDStoreKey);
    KVBasicStore::setNilString(merchant.value("name", ""), kMerchantNameStoreKey);
    KVBasicStore::setNilNumber(login.accessLevel, kUserAccessLevel);
    KVBasicStore::setNilNumber(login.staffMode ? 1 : 0, kUserStaffMode);
    if (login.placeId) {
      KVBasicStore::setNilString(*login.placeId, kPlaceIdStoreKey);
      KVBasicStore::setNilString("Main street", kPlaceNameStoreKey);
    }
    return token;
  }

  // A login restored into memory (as the launch's automatic login leaves it).
  std::shared_ptr<KVUser> restoreLogin() { return restoreLogin(StoredLogin()); }
  std::shared_ptr<KVUser> restoreLogin(const StoredLogin& login) {
    storeLogin(login);
    // Runs the real automatic login, so the user returned is the one it put into the configuration
    // from the stored keys.
    EXPECT_TRUE(KVConfigurationManager::sharedMananger().autologin());
    return configuration()->appUser();
  }

  // A missing key and a stored zero both read as 0.
  static double storedTime(const char* key) { return KVBasicStore::numberForKey(key).value_or(0); }

  // Matches any part of the path, so "/users" also finds "/users/1/places". The result is a copy
  // and does not grow with later requests.
  std::vector<sandbox::RecordedRequest> requestsTo(const std::string& pathPart) const {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : sandbox().requests()) {
      if (request.path.find(pathPart) != std::string::npos) found.push_back(request);
    }
    return found;
  }

  // The pipeline closed its record of a request to the path: its handlers have run.
  bool requestFinished(const std::string& pathPart) const {
    // One closed record is enough: when the same path is requested twice, the first one already
    // makes this true.
    for (const auto& record : performance_->records()) {
      if (record.closed && record.url.find(pathPart) != std::string::npos) return true;
    }
    return false;
  }

  std::shared_ptr<NeighbourLog> log_;
  std::shared_ptr<RecordingRouter> router_;
  std::shared_ptr<RecordingPushRegistration> push_;
  std::shared_ptr<KVInMemoryNetworkPerformanceRecorder> performance_;
  std::shared_ptr<KVInMemoryRemoteErrorLogger> remoteLog_;
};
