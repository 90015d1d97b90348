#pragma once

// The account subsystem against the sandbox: the router fixture (stored-login helpers, tracking
// recorded as "GA:category/action/label" and "SX:click:widget/content") with the account
// modules registered, and helpers for the login-state keys.

#include <cairo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/Login/MTLoginDataManager.h"
#include "Source/account/Login/MTLoginPresenter.h"
#include "Source/account/Login/MTLoginViewController.h"
#include "Source/account/MTAccountModules.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/MTTextField.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "tests/Source/shell/router/RouterFixture.h"

namespace account_test {

using Idiom = ui::UserInterfaceIdiom;

// Every key of the login state, with where it lives.
struct StoredKey {
  const char* key;
  bool secret;
};
inline const std::vector<StoredKey>& loginStateKeys() {
  static const std::vector<StoredKey> keys = {
      {kUserIdStoreKey, false},          {kUserNameStoreKey, true},          {kUserPasswordStoreKey, true},
      {kUserTokenStoreKey, true},        {kCountryStoreKey, false},          {kOverrideServerStoreKey, false},
      {kMerchantIdStoreKey, false},      {kMerchantUUIDStoreKey, false},     {kMerchantNameStoreKey, false},
      {kMerchantPermalinkStoreKey, false}, {kUserAccessLevel, false},        {kMerchantBookingsEnabled, false},
      {kMerchantByNameEnabled, false},   {kPlaceIdStoreKey, false},          {kPlaceNameStoreKey, false},
      {kUserStaffMode, false},
  };
  return keys;
}

// The login delegate, writing down what it heard.
class RecordingLoginDelegate : public MTLoginDelegateProtocol {
 public:
  void didFinishLogin(const std::shared_ptr<MTLoginPresenterProtocol>&, bool autologin) override {
    heard.push_back(autologin ? "finish:auto" : "finish");
  }
  void didFailAutologin(const std::shared_ptr<MTLoginPresenterProtocol>&) override { heard.push_back("failAutologin"); }
  bool didCancelLogin(const std::shared_ptr<MTLoginPresenterProtocol>&) override {
    heard.push_back("cancel");
    return handlesCancel;
  }
  std::vector<std::string> heard;
  bool handlesCancel = true;
};

// Where a view is on the screen.
inline ui::Rect onScreen(const std::shared_ptr<ui::View>& view) { return view->convertRectTo(view->bounds(), nullptr); }

// Between the status bar and the keyboard (the whole screen's height when it is hidden).
inline bool inSight(const std::shared_ptr<ui::View>& view) {
  auto& app = ui::Application::shared();
  const ui::Rect frame = onScreen(view);
  const double bottom = app.keyboard().isVisible() ? app.keyboard().frame().minY() : app.screenBounds().height();
  return frame.minY() >= app.statusBarFrame().maxY() && frame.maxY() <= bottom;
}

// MC_ACCOUNT_PNG_DIR=/tmp/account writes what the screen shows, the keyboard drawn in, for a look.
inline void renderWithKeyboard(ui::Window& window, const std::string& name) {
  const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR");
  if (!dir || !*dir) return;
  auto image = ui::Renderer::render(window, 1);
  ASSERT_TRUE(image);
  auto& keyboard = ui::Application::shared().keyboard();
  if (keyboard.isVisible()) {
    cairo_t* cr = cairo_create(image->surface());
    const ui::Rect frame = keyboard.frame();
    cairo_rectangle(cr, frame.minX(), frame.minY(), frame.width(), frame.height());
    cairo_set_source_rgb(cr, 0.82, 0.84, 0.86);
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  std::filesystem::create_directories(dir);
  image->writePNG(std::string(dir) + "/" + name + ".png");
}

class AccountFixture : public router_test::RouterFixture {
 public:
  void SetUp() override {
    RouterFixture::SetUp();
    MTLoginDataManager::resetCountryGuessForTesting();
    MTLoginDataManager::setCarrierCountryCodeProvider(nullptr);
    MTLoginDataManager::setPreferredLanguageProvider(nullptr);
    MTLoginPresenter::setCountrySelectorBuilder(nullptr);
    MTAccountModules::registerModules();
    // The phone dashboard's stand-in scene, so that a finished login has somewhere to go.
    ui::Storyboard::registerScene(
        "KVDashboard", "dashboard",
        [] {
          return KVOrientedNavigationController::withRoot(
              std::make_shared<router_test::FeatureScreen>("KVDashboardViewController"));
        },
        true);
    // A fresh start: no user, no country chosen yet.
    configuration()->setAppCountry(nullptr);
  }
  void TearDown() override {
    KXProgressHUD::dismiss();
    MTLoginPresenter::setCountrySelectorBuilder(nullptr);
    MTLoginDataManager::setCarrierCountryCodeProvider(nullptr);
    MTLoginDataManager::setPreferredLanguageProvider(nullptr);
    RouterFixture::TearDown();
  }

  // The login screen on show: the e-mail field's delegate is its screen.
  static std::shared_ptr<MTLoginViewController> loginScreen() {
    auto field = std::dynamic_pointer_cast<ui::TextField>(ui::Interaction::find("login_email"));
    return field ? std::dynamic_pointer_cast<MTLoginViewController>(field->delegate()) : nullptr;
  }
  // A tap into the field, then the text typed over what it held.
  static void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
    ASSERT_TRUE(ui::Interaction::tap(field));
    ASSERT_TRUE(field->isFirstResponder());
    field->setText("");
    ASSERT_TRUE(ui::Interaction::type(text));
  }

  // What the store holds for a key: "<absent>" or its text (numbers and flags in JSON form).
  static std::string stored(const StoredKey& entry) {
    if (entry.secret) {
      auto secret = KVBasicStore::stringInKeyChainForKey(entry.key);
      return secret ? secret->reveal() : "<absent>";
    }
    auto value = foundation::UserDefaults::standard().object(entry.key);
    if (!value) return "<absent>";
    return value->is_string() ? value->get<std::string>() : value->dump();
  }
  static std::map<std::string, std::string> storedState() {
    std::map<std::string, std::string> state;
    for (const auto& entry : loginStateKeys()) state[entry.key] = stored(entry);
    return state;
  }
  // No plain copy of a secret in the user defaults.
  static void expectNoPlainSecrets() {
    for (const char* key : {kUserTokenStoreKey, kUserNameStoreKey, kUserPasswordStoreKey}) {
      EXPECT_FALSE(foundation::UserDefaults::standard().object(key)) << key;
    }
  }

  // The settings as a process started now would read them from disk.
  static foundation::Json settingsOnDisk() {
    auto bytes = foundation::Files::read(foundation::UserDefaults::standard().filePath());
    if (!bytes) return foundation::Json::object();
    auto parsed = foundation::parseJson(*bytes);
    return parsed ? *parsed : foundation::Json::object();
  }
  // The login-state keys of the settings on disk (the secrets are not among them).
  static foundation::Json loginDefaultsOnDisk() {
    const auto disk = settingsOnDisk();
    foundation::Json kept = foundation::Json::object();
    for (const auto& entry : loginStateKeys()) {
      if (const auto found = disk.find(entry.key); found != disk.end()) kept[entry.key] = *found;
    }
    return kept;
  }
  // The secret store's file as a process started now would read it.
  static std::string secretsOnDisk() {
    auto bytes = foundation::Files::read(foundation::Keychain::standard().filePath());
    return bytes ? *bytes : std::string("<no file>");
  }

  static void chooseCountry(const std::string& identifier) {
    KVConfigurationManager::sharedMananger().setAppCountry(KVCountry::fetchWithIdentifier(identifier));
  }

  // Runs the loop until the condition holds (requests to the sandbox), then lets late work run.
  void settleUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle();
  }

  // After a first login on the tablet the setup flow shows the tour before the login finishes;
  // the status check's update alert may come before or over it. Answers the alert "later" and
  // skips the tour, whichever shows, until the login has finished.
  void skipTourAfterLogin() {
    auto finished = [this] { return router_->automaticLoginResult().value_or(false); };
    for (int step = 0; step < 6 && !finished(); ++step) {
      settleUntil([&] {
        return finished() || ui::Interaction::visibleAlert() || ui::Interaction::find("onboarding_skip");
      });
      if (auto alert = ui::Interaction::visibleAlert()) {
        for (std::size_t i = 0; i < alert->actions().size(); ++i) {
          if (alert->actions()[i]->style() == ui::AlertActionStyle::Cancel) {
            EXPECT_TRUE(ui::Interaction::chooseAlertAction(i));
            break;
          }
        }
      } else if (auto skip = ui::Interaction::find("onboarding_skip")) {
        EXPECT_TRUE(ui::Interaction::tap(skip));
      }
      settle();
    }
  }

  std::vector<std::string> gaEvents() const {
    std::vector<std::string> events;
    for (const auto& call : *calls_) {
      if (call.rfind("GA:", 0) == 0) events.push_back(call);
    }
    return events;
  }
  std::vector<std::string> clicks() const {
    std::vector<std::string> out;
    for (const auto& call : *calls_) {
      if (call.rfind("SX:click:", 0) == 0) out.push_back(call);
    }
    return out;
  }
  void clearCalls() { calls_->clear(); }
};

}  // namespace account_test
