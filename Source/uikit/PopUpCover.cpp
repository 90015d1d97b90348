/*
 * Answers whether something opened over the screens is covering the key window, and announces
 * openings and closings. Views are registered with a function that tells whether they are open;
 * isOpen() asks these functions afresh on each call, so no open flag is stored here. didOpen() and
 * didClose() only post notifications and do not touch the registry.
 */
#include "Source/uikit/PopUpCover.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

struct RegisteredPopUp {
  // Held weakly, so registering a view does not keep it alive.
  std::weak_ptr<ui::View> view;
  std::function<bool()> open;
};

std::vector<RegisteredPopUp>& registeredPopUps() {
  static std::vector<RegisteredPopUp> popUps;
  return popUps;
}

}  // namespace

void PopUpCover::add(const std::shared_ptr<ui::View>& view, std::function<bool()> open) {
  if (!view || !open) return;
  auto& popUps = registeredPopUps();
  // Drops entries whose view is gone, and any earlier entry for this view, so registering again
  // replaces the function instead of adding a second one.
  std::erase_if(popUps, [&view](const RegisteredPopUp& entry) {
    auto registered = entry.view.lock();
    return !registered || registered == view;
  });
  popUps.push_back({view, std::move(open)});
}

void PopUpCover::didOpen() { foundation::NotificationCenter::defaultCenter().post(kDidOpenNotification); }

void PopUpCover::didClose() { foundation::NotificationCenter::defaultCenter().post(kDidCloseNotification); }

bool PopUpCover::isOpen() {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return false;
  // A pop-over in effect (on the phone one adapts to a full screen, which is no pop-up).
  if (auto top = window->topPresentedViewController()) {
    auto presentation = top->presentationController();
    if (presentation && presentation->presentationStyle() == ui::ModalPresentationStyle::Popover) return true;
  }
  // Copied: an answer may register another.
  const auto popUps = registeredPopUps();
  return std::any_of(popUps.begin(), popUps.end(), [&window](const RegisteredPopUp& entry) {
    auto view = entry.view.lock();
    // The order matters: open() is asked only while its view is alive and in the key window.
    return view && view->window() == window && entry.open();
  });
}
