#include "platform/ui/PresentationController.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace ui {

PresentationController::PresentationController(const std::shared_ptr<ViewController>& presented,
                                               const std::shared_ptr<ViewController>& presenting)
    : presented_(presented), presenting_(presenting) {
  if (presented) style_ = presented->modalPresentationStyle();
}

std::shared_ptr<View> PresentationController::presentedView() const {
  auto vc = presented_.lock();
  return vc && vc->isViewLoaded() ? vc->view() : nullptr;
}

Rect PresentationController::frameOfPresentedViewInContainerView() const {
  const Rect bounds = container_ ? container_->bounds() : Application::shared().screenBounds();
  if (style_ == ModalPresentationStyle::FormSheet || style_ == ModalPresentationStyle::PageSheet) {
    Size size{540, 620};
    if (style_ == ModalPresentationStyle::PageSheet) size = {std::min(768.0, bounds.width()), bounds.height() - 20};
    if (auto vc = presented_.lock()) {
      const Size preferred = vc->preferredContentSize();
      if (preferred.width > 0 && preferred.height > 0) size = preferred;
    }
    return {bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height};
  }
  return bounds;
}

bool PresentationController::shouldRemovePresentersView() const {
  return style_ == ModalPresentationStyle::FullScreen || style_ == ModalPresentationStyle::CurrentContext;
}

std::shared_ptr<View> TransitionContext::fromView() const { return from && from->isViewLoaded() ? from->view() : nullptr; }
std::shared_ptr<View> TransitionContext::toView() const { return to ? to->view() : nullptr; }

Rect TransitionContext::finalFrameForViewController(const std::shared_ptr<ViewController>& vc) const {
  if (presenting && vc == to) return presentedFinalFrame;
  if (!presenting && vc == from) return {};
  return container ? container->bounds() : Rect{};
}

Rect TransitionContext::initialFrameForViewController(const std::shared_ptr<ViewController>& vc) const {
  if (!presenting && vc == from) return presentedFinalFrame;
  return {};
}

void TransitionContext::completeTransition(bool didComplete) {
  if (completed) return;
  completed = true;
  // The callback keeps this context alive until now; it may be the last owner.
  auto callback = std::move(onComplete);
  onComplete = nullptr;
  if (callback) callback(didComplete);
}

Rect PopoverPresentationController::frameOfPresentedViewInContainerView() const {
  if (style_ != ModalPresentationStyle::Popover) return PresentationController::frameOfPresentedViewInContainerView();
  const Rect bounds = container_ ? container_->bounds() : Application::shared().screenBounds();
  Size size{320, 480};
  if (auto vc = presented_.lock()) {
    const Size preferred = vc->preferredContentSize();
    if (preferred.width > 0 && preferred.height > 0) size = preferred;
  }
  Rect anchor = sourceRect_;
  if (auto src = sourceView_.lock()) anchor = src->convertRectTo(sourceRect_, nullptr);
  const bool down = (arrows_ & PopoverArrowDirection::Down) && !(arrows_ & PopoverArrowDirection::Up);
  const double arrow = 13;
  double x = anchor.midX() - size.width / 2;
  x = std::clamp(x, 10.0, std::max(10.0, bounds.width() - size.width - 10));
  double y = down ? anchor.minY() - arrow - size.height : anchor.maxY() + arrow;
  y = std::clamp(y, 20.0, std::max(20.0, bounds.height() - size.height - 10));
  return {x, y, size.width, size.height};
}

bool PopoverPresentationController::shouldRemovePresentersView() const {
  return style_ == ModalPresentationStyle::FullScreen;
}

bool PopoverPresentationController::dismissByTappingOutside() {
  auto vc = presented_.lock();
  if (!vc || vc->isModalInPopover()) return false;
  auto d = delegate();
  if (d && !d->popoverPresentationControllerShouldDismissPopover(*this)) return false;
  auto self = std::static_pointer_cast<PopoverPresentationController>(shared_from_this());
  vc->dismiss(false);
  if (d) d->popoverPresentationControllerDidDismissPopover(*self);
  return true;
}

void PopoverPresentationController::reposition() {
  auto d = delegate();
  if (d) {
    Rect rect = sourceRect_;
    auto view = sourceView_.lock();
    d->willRepositionPopover(*this, rect, view);
    sourceRect_ = rect;
    sourceView_ = view;
  }
  if (auto v = presentedView()) v->setFrame(frameOfPresentedViewInContainerView());
}

}  // namespace ui
