#pragma once

#include <memory>

#include "Source/shell/router/MTRouterModules.h"

// The login module of this build until the account subsystem registers its own: the automatic
// login restores the stored login (configuration manager), the logout drops the token and the
// other secrets as the login module's logout does, and its screen says that signing in needs a
// stored login.
class MTStoredLoginPresenter : public MTLoginPresenterProtocol,
                               public std::enable_shared_from_this<MTStoredLoginPresenter> {
 public:
  void setDelegate(std::weak_ptr<MTLoginDelegateProtocol> delegate) override { delegate_ = std::move(delegate); }
  // With a token in memory the delegate hears at once; otherwise on the next pass of the main loop.
  void eventAutologin() override;
  bool eventLogout() override;
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override;

 private:
  std::weak_ptr<MTLoginDelegateProtocol> delegate_;
};
