#include "app/DemoRun.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

#include <unistd.h>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/MTGroundControl.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Url.h"
#include "platform/net/Errors.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "sandbox/Server.h"
#include "sandbox/routes/PushRoutes.h"

namespace {

constexpr const char* kDemoCountry = "US";
constexpr std::size_t kKeptRequests = 500;

void say(const std::string& line) { std::cout << "demo: " << line << std::endl; }

// The first US user of the demo data with full access to a merchant and a current token scheme.
std::optional<foundation::Json> demoUser(const foundation::Json& data) {
  if (!data.contains("users")) return std::nullopt;
  for (const auto& user : data["users"]) {
    if (user.value("region", "") != kDemoCountry || user.value("legacyToken", false)) continue;
    if (!user.contains("merchants")) continue;
    for (const auto& merchant : user["merchants"]) {
      const auto roles = merchant.value("roles", foundation::Json::object()).value("merchantCenter", foundation::Json::array());
      for (const auto& role : roles) {
        if (role == "full_access") return user;
      }
    }
  }
  return std::nullopt;
}

// What one request of the login hands back. Shared with the request's completion, which may
// come after the login stopped waiting and returned.
template <class Value>
struct Answer {
  bool done = false;
  Value value{};
  std::optional<foundation::DomainError> error;
};

// Why a request of the login got nothing, in the words of its log line; a certificate that is
// not trusted comes with the option that trusts another authority.
std::string reasonOf(const foundation::DomainError& error) {
  std::string reason = net::failureReason(error);
  if (const auto* transport = net::transportErrorIn(error);
      transport && transport->code() == net::kErrorServerCertificateUntrusted) {
    reason += " (give the server's CA file with --ca-file)";
  }
  return reason;
}

// The login module's way of keeping a login across restarts.
void storeLogin(const KVUser& user, const KVMerchant& merchant, const std::string& username,
                const foundation::Secret& password) {
  KVBasicStore::setNilString(user.identifier(), kUserIdStoreKey);
  KVBasicStore::setInKeyChainNilString(foundation::Secret(username), kUserNameStoreKey);
  KVBasicStore::setInKeyChainNilString(password, kUserPasswordStoreKey);
  KVBasicStore::setInKeyChainNilString(foundation::Secret(user.token().value_or("")), kUserTokenStoreKey);
  KVBasicStore::setNilString(kDemoCountry, kCountryStoreKey);
  KVBasicStore::setNilString(merchant.identifier(), kMerchantIdStoreKey);
  KVBasicStore::setNilString(merchant.uuid(), kMerchantUUIDStoreKey);
  KVBasicStore::setNilString(merchant.name(), kMerchantNameStoreKey);
  KVBasicStore::setNilNumber(merchant.accessLevelValue(), kUserAccessLevel);
  KVBasicStore::setNilObject(foundation::Json(merchant.bookingsEnabledValue()), kMerchantBookingsEnabled);
  KVBasicStore::setNilObject(foundation::Json(merchant.byNameEnabledValue()), kMerchantByNameEnabled);
  KVBasicStore::setNilString(std::optional<std::string>(), kOverrideServerStoreKey);
}

}  // namespace

DemoRun::DemoRun() = default;

DemoRun::~DemoRun() { stop(); }

foundation::Status DemoRun::start(AppOptions& options) {
  // The stand-in writes to connections that clients may have closed.
  std::signal(SIGPIPE, SIG_IGN);
  if (options.serverURL) return useRunningStandIn(options);
  sandbox::Server::Options serverOptions;
  // The report lists the latest requests; a long run must not keep them all.
  serverOptions.keptRequests = kKeptRequests;
  serverOptions.clockStart = options.clockStart;
  server_ = std::make_unique<sandbox::Server>(serverOptions);
  if (auto started = server_->start(); !started.ok()) {
    return foundation::Error{"the marketplace stand-in did not start: " + started.error().message};
  }
  const std::string host = "127.0.0.1:" + std::to_string(server_->port());
  options.serverURL = server_->baseURL();
  options.caFile = server_->caFile().string();
  options.statusHost = host;
  options.trackingHost = host;
  options.logHost = host;
  options.webHost = host;
  useDemoSettings(options);
  say("marketplace stand-in at " + server_->baseURL() + " (CA file " + server_->caFile().string() + ")");
  if (options.settingsDirectory) say("settings in " + *options.settingsDirectory);
  return foundation::Status();
}

// --server with --demo: a stand-in started on its own (sandbox-server) answers; its requests are
// counted there. Which data it serves is not known here (its --data): the demo user is taken from
// the demo data of this checkout or installation, and the log says only that.
foundation::Status DemoRun::useRunningStandIn(AppOptions& options) {
  // An https address with a host: checked when the options were read.
  const auto url = foundation::Url::parse(*options.serverURL);
  if (!url) return foundation::Error{"--server " + *options.serverURL + ": not an address"};
  const auto folder = sandbox::DemoData::defaultFolder();
  auto data = sandbox::DemoData::readFolder(folder);
  if (!data.ok()) return foundation::Error{"the demo data cannot be read: " + data.error().message};
  standInData_ = std::move(data).value();
  standInDataFolder_ = folder;
  const std::string host = url->host() + (url->port() ? ":" + std::to_string(*url->port()) : "");
  for (auto* given : {&options.statusHost, &options.trackingHost, &options.logHost, &options.webHost}) {
    if (!*given) *given = host;
  }
  useDemoSettings(options);
  const auto user = demoUser(standInData_);
  const std::string demoUser = user ? user->value("username", "") + ", the demo user of " + folder.string() : "";
  say("marketplace stand-in at " + *options.serverURL + " (its own process, serving the data it was started with); " +
      (!user               ? "no demo user in the demo data of " + folder.string()
       : options.signedOut ? "nobody is logged in at the start (--signed-out); the demo user is " + demoUser
                           : "the demo logs in as " + demoUser));
  if (options.settingsDirectory) say("settings in " + *options.settingsDirectory);
  return foundation::Status();
}

std::filesystem::path DemoRun::demoFolder(const std::filesystem::path& settingsDirectory) {
  return settingsDirectory / "demo";
}

void DemoRun::useDemoSettings(AppOptions& options) {
  if (options.settingsDirectory) return;
  // Where `merchant-app LINK` looks first, so that a link reaches the demo's window.
  const auto folder = demoFolder(foundation::UserDefaults::settingsDirectory());
  auto claimed = LinkHandoff::claimInstance(folder);
  if (claimed.held()) {
    instance_ = std::move(claimed);
    demoSettings_ = folder;
    // Every demo run starts from empty settings, as a fresh installation does.
    emptyDemoFolder();
    options.settingsDirectory = folder.string();
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "merchant-app-demo-XXXXXX").string();
  if (::mkdtemp(pattern.data())) {
    temporarySettings_ = pattern;
    options.settingsDirectory = pattern;
    const std::string why = claimed.heldElsewhere()
                                ? "another demo run holds " + folder.string() + " (links go there)"
                                : "the settings folder " + folder.string() + " cannot be used (" + claimed.failure() + ")";
    say(why + "; this one's settings are in " + pattern + ": merchant-app --settings-dir " + pattern +
        " LINK reaches it");
  }
}

void DemoRun::emptyDemoFolder() {
  if (!demoSettings_) return;
  std::error_code error;
  const auto lock = LinkHandoff::lockPath(*demoSettings_);
  const auto outbox = services::MailComposer::outboxDirectory(*demoSettings_);
  for (const auto& entry : std::filesystem::directory_iterator(*demoSettings_, error)) {
    // Support messages that no mail program took stay where the alert said they are.
    if (entry.path() == lock || entry.path() == outbox) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

bool DemoRun::demoRuns(const std::filesystem::path& settingsDirectory) {
  const auto folder = demoFolder(settingsDirectory);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  // Held elsewhere: a demo runs there (else this probe holds it for a moment and lets go).
  const auto probe = LinkHandoff::claimInstance(folder);
  return !probe.held() && probe.heldElsewhere();
}

foundation::Status DemoRun::handToRunningDemo(const std::filesystem::path& settingsDirectory, const std::string& link) {
  return LinkHandoff::handToInstanceOf(demoFolder(settingsDirectory), link);
}

void DemoRun::sendBookingRequestAfterRegistration(double seconds) {
  if (!server_) return;
  // Looked for once a second; the request is sent once. Nothing is done once the run is gone.
  std::weak_ptr<char> alive = alive_;
  foundation::RunLoop::main().postAfter(1, [this, alive, seconds] {
    if (alive.expired() || !server_) return;
    std::string merchantUuid;
    server_->data().read([&](const foundation::Json& data) {
      auto registrations = data.find("pushRegistrations");
      if (registrations == data.end() || !registrations->is_object()) return;
      for (const auto& [device, registration] : registrations->items()) {
        const auto channels = registration.value("channels", foundation::Json::array());
        if (std::find(channels.begin(), channels.end(), "BOOKING") != channels.end()) {
          merchantUuid = registration.value("merchantUuid", "");
        }
      }
    });
    if (merchantUuid.empty()) {
      sendBookingRequestAfterRegistration(seconds);
      return;
    }
    foundation::RunLoop::main().postAfter(seconds, [this, alive, merchantUuid] {
      if (alive.expired() || !server_) return;
      const auto devices = sandbox::emitDemoEvent(*server_, merchantUuid, "BOOKING");
      say("stand-in: a customer sent a new booking request; push sent to " + std::to_string(devices.value_or(0)) +
          " device(s)");
    });
  });
}

void DemoRun::logIn() {
  // A required update kept from an earlier run holds the application: nothing goes out but the
  // status check, the demo's login neither. The stored login is restored once it is lifted.
  if (KVGroundControlManager::hasStoredBlock()) {
    say("a required update kept from an earlier run holds the application; the demo login is not made");
    return;
  }
  const auto user = demoUser(server_ ? server_->data().snapshot() : standInData_);
  if (!user) {
    say(std::string("no demo user in ") +
        (server_ ? "the stand-in's data" : "the demo data of " + standInDataFolder_.string()) +
        "; starting logged out");
    return;
  }
  const std::string username = user->value("username", "");
  const foundation::Secret password(user->value("password", ""));

  KVModel::setUpInMemoryStore();
  auto& manager = KVConfigurationManager::sharedMananger();
  manager.loadUserDefaultsFromFile();
  auto configuration = manager.configuration();
  if (!configuration) {
    say("the defaults file could not be read; starting logged out");
    KVModel::cleanUp();
    return;
  }
  configuration->setAppCountry(KVCountry::fetchWithIdentifier(kDemoCountry));
  KVAPI::refreshConfiguration();

  const double wait = answerWaitSeconds_;
  auto waitFor = [wait](const auto& answer) {
    return foundation::RunLoop::main().runUntil([answer] { return answer->done; }, wait);
  };
  auto timedOut = [wait] {
    std::ostringstream text;
    text << "timed out: no answer from the server within " << wait << " s";
    return text.str();
  };

  auto token = std::make_shared<Answer<std::shared_ptr<KVUser>>>();
  KVAPI::authClient()->authenticateUser(
      username, password,
      [token](bool, const std::shared_ptr<KVUser>& result, const std::optional<foundation::DomainError>& error) {
        token->value = result;
        token->error = error;
        token->done = true;
      });
  if (!waitFor(token) || !token->value) {
    const std::string reason = !token->done ? timedOut() : token->error ? reasonOf(*token->error) : "no user in the answer";
    say("the demo login of " + username + " failed: " + reason + "; starting logged out");
    KVModel::cleanUp();
    return;
  }
  std::shared_ptr<KVUser> loggedIn = token->value;
  configuration->setAppUser(loggedIn);

  auto accounts = std::make_shared<Answer<std::shared_ptr<KVUser>>>();
  KVAPI::merchantClient()->getMerchantAccounts(
      username, password,
      [accounts](const std::shared_ptr<KVUser>& result, const std::optional<foundation::DomainError>& error) {
        accounts->value = result;
        accounts->error = error;
        accounts->done = true;
      });
  if (!waitFor(accounts)) {
    say("the merchant accounts were not fetched: " + timedOut());
  } else if (accounts->error) {
    say("the merchant accounts were not fetched: " + reasonOf(*accounts->error));
  }
  if (accounts->done && accounts->value) loggedIn = accounts->value;
  std::shared_ptr<KVMerchant> merchant;
  for (const auto& candidate : loggedIn->merchants()) {
    if (!merchant || (candidate->accessLevelValue() == 1 && merchant->accessLevelValue() != 1)) merchant = candidate;
  }
  if (!merchant) merchant = loggedIn->merchantLogin();
  if (!merchant) {
    say(username + " has no merchant; starting logged out");
    KVModel::cleanUp();
    return;
  }
  // As the setup after a login: the merchant's features are stored with the login, so the
  // restored session knows them (bookings, search by name) before its own check answers.
  auto features = std::make_shared<Answer<bool>>();
  KVAPI::merchantClient()->getMerchantFeaturesForMerchant(
      merchant, [features](const std::shared_ptr<KVMerchant>&, const std::optional<foundation::DomainError>& error) {
        features->error = error;
        features->done = true;
      });
  if (!waitFor(features)) {
    say("the merchant's features were not fetched: " + timedOut());
  } else if (features->error) {
    say("the merchant's features were not fetched: " + reasonOf(*features->error));
  }
  storeLogin(*loggedIn, *merchant, username, password);
  say("logged in as " + username + " for merchant " + merchant->name().value_or("?") + " (" +
      merchant->identifier().value_or("?") + "); the login is stored for the automatic login");
  KVModel::cleanUp();
}

void DemoRun::startSignedOut() {
  // A stand-in of its own process was named with a line that said so already.
  if (server_) {
    const auto user = demoUser(server_->data().snapshot());
    say("nobody is logged in at the start (--signed-out)" +
        (user ? "; the demo user is " + user->value("username", "") : std::string()));
  }
  // Only whether a token is kept is looked at: it is neither revealed nor kept.
  if (KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey)) {
    say("the login stored in the settings folder is not restored: it stays for a later start, unless a login made "
        "in this run replaces it");
  }
}

void DemoRun::observe(KVAppDelegate& delegate) {
  delegate.setStepObserver([](const std::string& step) { std::cout << "step: " << step << std::endl; });
}

void DemoRun::report() {
  if (auto* router = dynamic_cast<MTFeatureRouter*>(&MTFeatureRouterProtocol::sharedRouter())) {
    const auto& result = router->automaticLoginResult();
    // Restored only when the start's automatic login found one; a login typed since is said as such.
    const std::string how = !result                     ? "not run"
                            : !*result                  ? "no login"
                            : router->loginRestored()   ? "restored the stored login"
                                                        : "none restored; logged in on the login screen";
    say("automatic login: " + how);
  }
  auto top = MTFeatureRouterProtocol::sharedRouter().activeModalViewController();
  const auto describe = [](const ui::AlertController& alert) {
    std::string buttons;
    for (const auto& action : alert.actions()) buttons += (buttons.empty() ? "" : ", ") + action->title();
    return "\"" + alert.alertTitle().value_or("") + "\" - " + alert.message().value_or("") + " [" + buttons + "]";
  };
  if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(top)) {
    say("alert on screen: " + describe(*alert));
  } else if (Alert::isPopupShown() && Alert::numberOfWaitingAlerts() > 0) {
    // The marketplace's pop-up came first: the alerts come when it has been answered.
    say("alert waiting behind a pop-up (" + std::to_string(Alert::numberOfWaitingAlerts()) + " in turn)");
  } else {
    say("no alert on screen");
  }
  for (const auto& experiment : MTGroundControl::sharedInstance().experiments()) {
    say("experiment " + experiment->experiment() + ": variant " + experiment->variant() + ", bucket " +
        std::to_string(experiment->bucket()));
  }
  if (!server_) return;
  const auto kept = server_->requests();
  const std::size_t count = server_->requestCount();
  if (count > kept.size()) {
    say("stand-in received " + std::to_string(count) + " requests; the last " + std::to_string(kept.size()) + ":");
  }
  for (const auto& request : kept) say("stand-in received " + request.method + " /" + request.path);
}

void DemoRun::stop() {
  if (server_) {
    server_->stop();
    server_.reset();
  }
  if (temporarySettings_) {
    // The folder goes, but for the support messages that no mail program took: the alert named
    // their files.
    const auto outbox = services::MailComposer::outboxDirectory(*temporarySettings_);
    std::error_code unread, error;
    const bool keepOutbox = !std::filesystem::is_empty(outbox, unread) && !unread;
    for (const auto& entry : std::filesystem::directory_iterator(*temporarySettings_, error)) {
      if (keepOutbox && entry.path() == outbox) continue;
      std::error_code ignored;
      std::filesystem::remove_all(entry.path(), ignored);
    }
    std::error_code ignored;
    if (keepOutbox) {
      say("the support messages of this run stay in " + outbox.string());
    } else {
      std::filesystem::remove_all(*temporarySettings_, ignored);
    }
    temporarySettings_.reset();
  }
  emptyDemoFolder();
}
