#pragma once

#include <memory>

#include "Source/account/Settings/MTSettingsMainViewController.h"
#include "Source/shell/router/MTRouterModules.h"

// The phone's settings ("KVSettings"), shown modally from the phone's dashboard: the tablet's
// page plus change merchant and log out.
class KVSettingsMainViewController : public MTSettingsMainViewController, public MTSetupDelegateProtocol {
 public:
  static constexpr const char* kStoryboard = "KVSettings";
  static void registerStoryboard();

  void viewDidLoad() override;
  void changeMerchantAction();
  void logOutAction();
  void presentMerchantSelector();

  // MTSetupDelegateProtocol
  void didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                  const std::shared_ptr<KVPlace>& place) override;
  void didFailSetupWithError(const std::shared_ptr<MTAbstractError>& error) override;

 protected:
  std::shared_ptr<KVSettingsProtocol> makeSettings() override;
  void performAction(const std::string& action) override;

 private:
  void mt_logOut();
  std::shared_ptr<MTSetupPresenterProtocol> setup_;
};
