#pragma once

#include <functional>
#include <memory>

namespace ui {
class View;
}  // namespace ui

// What the merchant opens over the screens outside the alert queue: the tablet's floating
// button's menu and side menu, and a pop-over (the help, the account's menu). While one is open
// in the key window, what lies beneath it (a banner) is covered. The menus say when they open and
// once they have closed; a pop-over's presentation says so itself (kPresentationDidBegin/End).
class PopUpCover {
 public:
  static constexpr const char* kDidOpenNotification = "PopUpCoverDidOpenNotification";
  static constexpr const char* kDidCloseNotification = "PopUpCoverDidCloseNotification";

  // `view` covers the screens while `open` answers true and the view is in the key window; the
  // entry goes with the view.
  static void add(const std::shared_ptr<ui::View>& view, std::function<bool()> open);
  // Posted by a menu as it opens, and once it has closed.
  static void didOpen();
  static void didClose();
  // Whether one is open now.
  static bool isOpen();
};
