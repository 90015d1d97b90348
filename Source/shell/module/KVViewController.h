#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/NLJunctureViewController.h"

class LoadingView;
class MTAbstractError;

// The base of every screen. Each time a screen is about to appear it reports its page to both
// tracking services and records itself in the crash reporter, then (unless an unwind segue is
// passing through it) updates the floating action button on the tablet and runs fillData,
// localize and customize. It also offers the loading overlay, the error alert with recovery, a
// two-line navigation title on the tablet, a hidden number-pad keyboard input, and segues with
// per-segue preparation actions.
class KVViewController : public NLJunctureViewController {
 public:
  static constexpr const char* kLastLoadedViewControllerKey = "last_loaded_viewcontroller";
  static constexpr const char* kLastDisplayedViewControllerKey = "last_displayed_viewcontroller";
  // Posted with the screen (std::shared_ptr<KVViewController>) as object once it has shown the
  // floating action button.
  static constexpr const char* kFloatingButtonOptionsDidChangeNotification =
      "MTFloatingButtonOptionsDidChangeNotification";

  ~KVViewController() override;

  // --- life cycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Asked by an unwind segue looking for its destination: a screen that does not handle the
  // action is being passed through and skips its appearance hooks until asked again.
  bool canPerformUnwindSegueAction(const std::string& action, const std::shared_ptr<ui::ViewController>& from,
                                   const std::shared_ptr<void>& sender) override;
  void willMoveToParentViewController(const std::shared_ptr<ui::ViewController>& parent) override;
  bool shouldAutorotate() const override;
  // All orientations on the tablet, portrait elsewhere.
  unsigned supportedInterfaceOrientations() const override;

  // --- segues
  // Records the preparation for the identifier and performs the segue with this screen as source
  // and sender; nothing for a screen not loaded from a storyboard.
  void performSegueFromSelfWithIdentifier(const std::string& identifier, NLJunctureController::PreparationBlock block);
  // The screen is the top of its navigation stack.
  bool isSafePushPop() const;

  // --- hooks run on every appearance, in this order
  virtual void fillData() {}
  virtual void localize() {}
  // The base gives the navigation item a back button without title.
  virtual void customize();
  // While the screen shows, when the application becomes active.
  virtual void becomeActiveUpdate() {}

  // --- floating action button (tablet only)
  virtual bool prefersFloatingActionViewVisible() const { return false; }
  virtual bool prefersFloatingActionViewHidden() const { return false; }
  virtual bool shouldShowActionView() const { return prefersFloatingActionViewVisible(); }
  virtual bool shouldHideActionView() const { return prefersFloatingActionViewHidden(); }
  // The button's options to hide while the screen shows (none = leave them as they are).
  virtual std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const {
    return std::vector<std::string>{};
  }
  void updateFloatingActionView();
  void showFloatingActionView();
  void mt_restoreFloatingActionViewIfNeeded();

  // --- loading overlay, errors, title, keyboard
  void showLoadingView(bool show);
  void mt_addLoadingView();
  // The error alert (its recovery options as actions), or a recovery with option 0 without any
  // dialog when the error asks for that.
  virtual void showError(const MTAbstractError& error);
  // On the tablet with a subtitle, a two-line title view; else the title alone.
  void customizeNavigationTitle(const std::string& title, const std::optional<std::string>& subtitle);
  void showKeyboard(bool show) { showKeyboard(show, false); }
  // With `force`, nothing happens when the keyboard is already in that state.
  void showKeyboard(bool show, bool force);

  // --- key input (the screen itself takes typed digits while it holds the keyboard)
  bool takesKeyInput() const override { return true; }
  void insertText(const std::string&) override {}
  void deleteBackward() override {}
  bool hasText() const override { return true; }
  bool canBecomeFirstResponder() const override { return keyboardBeingShown_; }
  bool canResignFirstResponder() const override { return true; }
  ui::KeyboardType keyboardType() const override { return ui::KeyboardType::NumberPad; }

  // --- state
  bool beingUnwinded() const { return beingUnwinded_; }
  void setBeingUnwinded(bool unwinded) { beingUnwinded_ = unwinded; }
  // From the move to a parent until the screen appears again: screens refuse a second navigation.
  bool isUnsafeAction() const { return isUnsafeAction_; }
  void setIsUnsafeAction(bool unsafe) { isUnsafeAction_ = unsafe; }
  bool keyboardBeingShown() const { return keyboardBeingShown_; }
  bool restoreFloatingActionViewVisibility() const { return restoreFloatingActionViewVisibility_; }
  const std::shared_ptr<LoadingView>& loadingView() const { return loadingView_; }

 private:
  bool beingUnwinded_ = false;
  bool isUnsafeAction_ = false;
  bool keyboardBeingShown_ = false;
  bool restoreFloatingActionViewVisibility_ = false;
  std::shared_ptr<LoadingView> loadingView_;
};
