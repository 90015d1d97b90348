/*
 * Answers a login request from the stored login alone, without a form. eventAutologin reports the
 * outcome to a weakly held delegate, and eventLogout clears the token it looks for. The only
 * screen offered is a fixed message.
 */
#include "Source/shell/router/MTStoredLoginPresenter.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTGroundControl.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"

namespace {

// A missing configuration, a missing user, an unset token and an empty one all count as no token.
bool hasToken() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  return user && user->token() && !user->token()->empty();
}

class MTStoredLoginViewController : public KVViewController {
 public:
  void viewDidLoad() override {
    KVViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::white());
    // Leaves 32 points on each side: a root 1024 wide gives a label 960 wide.
    auto message = std::make_shared<ui::Label>(ui::Rect(32, 0, root->width() - 64, root->height()));
    message->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    message->setNumberOfLines(0);
    message->setTextAlignment(ui::TextAlignment::Center);
    message->setTextColor(UIColorMerchant::MTDarkGrayColor());
    if (auto font = UIFontRedemption1::MTRegularFontWithSize(17)) message->setFont(*font);
    message->setText(KVLocalizationManager::sharedInstance().localizedStringForKey("login_login_unavailable"));
    message->setAccessibilityIdentifier("login_unavailable");
    root->addSubview(message);
  }
};

}  // namespace

// With a token present the delegate is called before this returns, otherwise from a later turn of
// the main loop, so callers have to cope with both.
void MTStoredLoginPresenter::eventAutologin() {
  auto self = shared_from_this();
  if (hasToken()) {
    if (auto delegate = delegate_.lock()) delegate->didFinishLogin(self, true);
    return;
  }
  // The task holds the presenter strongly, so it lives until the answer is given.
  foundation::RunLoop::main().post([self] {
    // Success from autologin() is not enough by itself: a token must also be present after it.
    const bool restored = KVConfigurationManager::sharedMananger().autologin() && hasToken();
    auto delegate = self->delegate_.lock();
    if (!delegate) return;
    if (restored) {
      foundation::Log::info("Automatic login restored the stored login");
      delegate->didFinishLogin(self, true);
    } else {
      foundation::Log::info("No stored login to restore");
      delegate->didFailAutologin(self);
    }
  });
}

// Without a user only the middle part is skipped; the keychain entry and the staff mode setting
// are still cleared and the cleanup notification is still posted.
bool MTStoredLoginPresenter::eventLogout() {
  MTGroundControl::sharedInstance().resetExperiments();
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  if (auto user = configuration ? configuration->appUser() : nullptr) {
    user->setToken(std::nullopt);
    user->setLoginPassword(std::nullopt);
    KVManagedObject::persistContext();
  }
  KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey);
  (void)foundation::UserDefaults::standard().removeObject(kUserStaffMode);
  MTNotificationManager::postCleanupDeeplinkDataNotification();
  return true;
}

std::shared_ptr<ui::ViewController> MTStoredLoginPresenter::prepareViewForPresentation() {
  return std::make_shared<MTStoredLoginViewController>();
}
