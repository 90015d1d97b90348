#pragma once

#include <memory>
#include <optional>

#include "Source/shell/MTFeatureRouterProtocol.h"
#include "platform/foundation/NotificationCenter.h"

// The launch's minimal root until the feature router exists: a plain root view controller, the
// automatic login of the entry point (restoring the stored login, then asking for remote
// notifications), the topmost presented view controller, and a logout on sign-out that keeps
// the stored login but drops its token, as the login module's logout does.
class KVStandInRouter : public MTFeatureRouterProtocol, public std::enable_shared_from_this<KVStandInRouter> {
 public:
  KVStandInRouter();
  ~KVStandInRouter() override;

  std::shared_ptr<ui::ViewController> rootViewController() override;
  // On the next pass of the main loop: the stored login is restored (configuration manager's
  // autologin); on success remote notifications are asked for.
  void setupInitialApplicationEntryPoint() override;
  std::shared_ptr<ui::ViewController> activeModalViewController() override;
  // Posts the sign-out notification; the logout follows from it.
  void presentLoginScreenViewControllerAndLogout() override;

  // The outcome of the entry point's automatic login, once it ran.
  const std::optional<bool>& automaticLoginResult() const { return automaticLoginResult_; }

 private:
  void didReceiveSignOutNotification(const foundation::Notification& notification);
  static void logoutCurrentUser();

  std::shared_ptr<ui::ViewController> root_;
  std::optional<bool> automaticLoginResult_;
  foundation::ObserverToken signOutObserver_;
};
