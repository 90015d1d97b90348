#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/shell/module/KVViewController.h"
#include "platform/ui/FormViewController.h"

// The tweak screen on the shared tweak store: the tweaks the application knows, each shown off
// (no tweak of this application can be switched on), and a Done button.
class MTTweakListViewController : public ui::FormViewController {
 public:
  // The tweak identifiers the application asks about.
  static const std::vector<std::string>& knownTweaks();

  MTTweakListViewController();
  void viewDidLoad() override;
  void setDoneHandler(std::function<void(MTTweakListViewController&)> handler) { done_ = std::move(handler); }
  void pressDone();

 private:
  std::function<void(MTTweakListViewController&)> done_;
};

// The developer page's tweaks: presents the tweak screen once, and closes itself with it.
class KVTweaksViewController : public KVViewController {
 public:
  void loadView() override;
  void viewDidAppear(bool animated) override;
  void tweakViewControllerPressedDone(MTTweakListViewController& tweaks);
  bool done() const { return done_; }

  void setupActionTweaks();
  void resetKeyChainTweak() {}
  void resetKeyWelcomeTweak() {}

  // An action's result: "Action executed" with a Dismiss button.
  static void showAlert();
  // The same, asking to quit: "Kill app now" ends the application 1 s later.
  static void showAlertAppKill();

 private:
  bool done_ = false;
};
