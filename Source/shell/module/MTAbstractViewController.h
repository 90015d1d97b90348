#pragma once

#include <memory>

#include "Source/shell/module/KVViewController.h"

class MTAbstractPresenter;

// The base of every module's view controller (declare one with MTModuleViewController). It holds
// the module's presenter strongly, so that the module lives as long as its screen; shows module
// screens in the ways the presenter asks for; closes them; gives a module presented on the
// tablet a close button; and hides the floating action button while a module is shown modally.
class MTAbstractViewController : public KVViewController {
 public:
  // V's navigation controller, or V, becomes the root of the application delegate's window.
  static void presentRootViewController(const std::shared_ptr<ui::ViewController>& viewController);
  // V leaves the stack it came with and is pushed onto T (a navigation controller) or T's stack.
  static void stackViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                  const std::shared_ptr<ui::ViewController>& into, bool animated);
  // F presents V's navigation controller, or V.
  static void presentModalViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                         const std::shared_ptr<ui::ViewController>& from, bool animated);

  // The module's presenter (strong); null until a presenter links itself.
  const std::shared_ptr<MTAbstractPresenter>& modulePresenter() const { return presenter_; }
  virtual void setPresenter(const std::shared_ptr<MTAbstractPresenter>& presenter) { presenter_ = presenter; }

  // Presented modally itself, or the first screen of a modally presented navigation controller.
  bool prefersFloatingActionViewHidden() const override;
  bool shouldShowActionView() const override;
  bool shouldHideActionView() const override;
  // Closes the screen: dismisses it (or its navigation controller) when presented modally, else
  // pops it. Always true.
  virtual bool dismissModalView();
  // On the tablet, the first screen of a modally presented navigation controller gets a close
  // button (on its container's navigation item when it sits in one); answers whether it did.
  bool addDismissBarButton();
  void dismissViewAction();

  void viewWillAppear(bool animated) override;

  // Presented by someone, not as a child of another controller.
  static bool isPresentedModally(const ui::ViewController& viewController);

 private:
  std::shared_ptr<MTAbstractPresenter> presenter_;
};
