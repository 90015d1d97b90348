#pragma once

#include <memory>

#include "Source/account/Setup/MTSetupViewProtocol.h"
#include "platform/ui/NavigationController.h"

class MTSetupPresenter;

// The setup flow's own navigation controller: the screens of its steps (merchant list, place
// list, tour) are stacked in it, presented modally over the screen that started the flow. It
// keeps the setup presenter alive while it is shown. Its bar shows on the phone only.
class MTSetupViewController : public ui::NavigationController, public MTSetupViewProtocol {
 public:
  static std::shared_ptr<MTSetupViewController> withRoot(const std::shared_ptr<ui::ViewController>& root);

  const std::shared_ptr<MTSetupPresenter>& presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<MTSetupPresenter> presenter) { presenter_ = std::move(presenter); }

  void viewWillAppear(bool animated) override;
  void showError(const MTAbstractError& error) override;

 private:
  std::shared_ptr<MTSetupPresenter> presenter_;
};
