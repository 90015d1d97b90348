#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

namespace WindowLevel {
inline constexpr double Normal = 0;
inline constexpr double StatusBar = 1000;
inline constexpr double Alert = 2000;
}  // namespace WindowLevel

// A window: the root of a view tree on the screen, with a root view controller. Windows the
// application shows are listed by Application::windows() in the order they were shown.
class Window : public View {
 public:
  explicit Window(const Rect& frame = {});
  // A window with the main screen's bounds.
  static std::shared_ptr<Window> create();

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  // Installs the controller's view filling the window (appearance calls when visible).
  void setRootViewController(std::shared_ptr<ViewController> root);
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  double windowLevel() const { return level_; }
  void setWindowLevel(double level) { level_ = level; }
  void setHidden(bool hidden) override;

  std::shared_ptr<Window> window() const override;

  // The controller at the top of what this window shows: the root, then whatever is
  // presented over it, to the last.
  std::shared_ptr<ViewController> topPresentedViewController() const;

  // What the Escape key does. An alert goes without a choice (through its cancel action when it
  // has one; one that must be answered stays).
  // Otherwise the screen on top is asked (ViewController::escapePressed: its back, close or
  // skip); when it does not take the key, a pop-over closes as a tap outside closes it, unless a
  // field in it holds typed text: Escape never drops what the person typed. A presented screen
  // that offers no way out stays. True when something was done or kept.
  bool pressEscape();
  // Whether a field on show in the view's tree holds typed text (what Escape must not drop).
  static bool holdsTypedText(const View& view);

 private:
  std::shared_ptr<ViewController> root_;
  double level_ = WindowLevel::Normal;
};

}  // namespace ui
