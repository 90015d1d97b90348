#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/KVViewController.h"

namespace ui {
class View;
}

// A screen that shows one child screen at a time inside its container area and swaps it with
// KVContainerSwitchSegue. The first child comes with the default segue when the view loads.
class KVContainerViewController : public KVViewController {
 public:
  // Gives the screen a container filling its view when none was set.
  void loadView() override;
  // Performs the default segue unless a child is already there.
  void viewDidLoad() override;
  // The current child takes the container's bounds.
  void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
  virtual void childViewControllerViewWillAppear() {}
  // The left bar button becomes a close item that dismisses this screen.
  void addDismissBarButton();
  void dismissView();

  std::shared_ptr<ui::View> container() const { return container_.lock(); }
  void setContainer(const std::shared_ptr<ui::View>& container) { container_ = container; }
  const std::optional<std::string>& defaultSegueIdentifier() const { return defaultSegueIdentifier_; }
  void setDefaultSegueIdentifier(std::optional<std::string> identifier) {
    defaultSegueIdentifier_ = std::move(identifier);
  }
  std::shared_ptr<ui::ViewController> currentViewController() const { return current_.lock(); }
  void setCurrentViewController(const std::shared_ptr<ui::ViewController>& viewController) {
    current_ = viewController;
  }

 private:
  std::weak_ptr<ui::View> container_;
  std::optional<std::string> defaultSegueIdentifier_;
  std::weak_ptr<ui::ViewController> current_;
};
