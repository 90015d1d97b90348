#pragma once

#include <memory>

#include "Source/shell/router/MTRouterModules.h"

// Switches between administrator mode (all features) and staff mode (the counter's features).
// Leaving administrator mode needs nothing; entering it needs the user's password, checked with
// the back end by the login module's password check, shown as a popup over the given screen.
// The caller keeps no reference: while the check is up, the login presenter holds the helper.
class MTSwitchUserModeHelper : public MTLoginDelegateProtocol,
                               public MTUserModeSwitchProtocol,
                               public std::enable_shared_from_this<MTSwitchUserModeHelper> {
 public:
  void enableAdminModeFromViewController(const std::shared_ptr<ui::ViewController>& from) override;
  void disableAdminMode() override;

  void didFinishLogin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter, bool autologin) override;
  void didFailAutologin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter) override;
  bool didCancelLogin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter) override;
};
