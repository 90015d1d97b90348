#include "platform/ui/PresentationController.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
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

Rect PopoverPresentationController::anchorInContainer() const {
  Rect anchor = sourceRect_;
  if (auto src = sourceView_.lock()) anchor = src->convertRectTo(sourceRect_, nullptr);
  return anchor;
}

Rect PopoverPresentationController::frameOfPresentedViewInContainerView() const {
  if (style_ != ModalPresentationStyle::Popover) return PresentationController::frameOfPresentedViewInContainerView();
  const Rect bounds = container_ ? container_->bounds() : Application::shared().screenBounds();
  Size size{320, 480};
  if (auto vc = presented_.lock()) {
    const Size preferred = vc->preferredContentSize();
    if (preferred.width > 0 && preferred.height > 0) size = preferred;
  }
  const Rect anchor = anchorInContainer();
  const bool down = (arrows_ & PopoverArrowDirection::Down) && !(arrows_ & PopoverArrowDirection::Up);
  constexpr double kMargin = 10;
  constexpr double kMinimumHeight = 120;
  size.width = std::min(size.width, std::max(0.0, bounds.width() - 2 * kMargin));
  double x = anchor.midX() - size.width / 2;
  x = std::clamp(x, kMargin, std::max(kMargin, bounds.width() - size.width - kMargin));
  // Beside its anchor, shortened to fit the screen as long as a useful height is left; only
  // then moved over the anchor.
  double y = down ? anchor.minY() - kArrowHeight - size.height : anchor.maxY() + kArrowHeight;
  if (!down && y + size.height > bounds.height() - kMargin) {
    size.height = std::max(kMinimumHeight, bounds.height() - kMargin - y);
  } else if (down && y < 20) {
    const double room = anchor.minY() - kArrowHeight - 20;
    if (room >= kMinimumHeight) size.height = room;
    y = anchor.minY() - kArrowHeight - size.height;
  }
  y = std::clamp(y, 20.0, std::max(20.0, bounds.height() - size.height - kMargin));
  return {x, y, size.width, size.height};
}

namespace {

// The popover's frame: a rounded panel with a shadow and an arrow pointing at the anchor.
class PopoverChromeView : public View {
 public:
  PopoverChromeView() : View(Rect{}) {
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::clear());
  }
  void update(const Rect& content, const Rect& anchor, bool arrowUp, Color fill) {
    content_ = content;
    anchor_ = anchor;
    arrowUp_ = arrowUp;
    fill_ = fill;
    setFrame(superview() ? superview()->bounds() : content);
    setNeedsDisplay();
  }
  void draw(GraphicsContext& context, const Rect&) override {
    if (content_.width() <= 0 || content_.height() <= 0) return;
    constexpr double kRadius = 10;
    // A soft shadow: a few widening, fading outlines under the panel.
    for (int i = 4; i >= 1; --i) {
      const double spread = i * 3.0;
      Rect r{content_.minX() - spread, content_.minY() - spread + 4, content_.width() + 2 * spread,
             content_.height() + 2 * spread};
      context.fillRoundedRect(r, kRadius + spread, Color::white(0, 0.035));
    }
    context.fillRoundedRect(content_, kRadius, fill_);
    context.strokeRoundedRect(content_, kRadius, 0.5, Color::white(0, 0.2));
    const double tipX = std::clamp(anchor_.midX(), content_.minX() + kRadius + kArrowHalfWidth,
                                   content_.maxX() - kRadius - kArrowHalfWidth);
    Path arrow;
    if (arrowUp_) {
      arrow.moveTo({tipX - kArrowHalfWidth, content_.minY() + 0.5});
      arrow.lineTo({tipX, content_.minY() - PopoverPresentationController::kArrowHeight});
      arrow.lineTo({tipX + kArrowHalfWidth, content_.minY() + 0.5});
    } else {
      arrow.moveTo({tipX - kArrowHalfWidth, content_.maxY() - 0.5});
      arrow.lineTo({tipX, content_.maxY() + PopoverPresentationController::kArrowHeight});
      arrow.lineTo({tipX + kArrowHalfWidth, content_.maxY() - 0.5});
    }
    arrow.close();
    context.fillPath(arrow, fill_);
  }

 private:
  static constexpr double kArrowHalfWidth = 13;
  Rect content_;
  Rect anchor_;
  bool arrowUp_ = true;
  Color fill_ = Color::white();
};

}  // namespace

void PopoverPresentationController::presentationTransitionWillBegin() {
  PresentationController::presentationTransitionWillBegin();
  if (style_ != ModalPresentationStyle::Popover || !container_) return;
  auto chrome = std::make_shared<PopoverChromeView>();
  container_->addSubview(chrome);
  chrome_ = chrome;
  updateChrome();
}

void PopoverPresentationController::containerViewDidLayoutSubviews() {
  PresentationController::containerViewDidLayoutSubviews();
  updateChrome();
}

void PopoverPresentationController::updateChrome() {
  auto chrome = std::static_pointer_cast<PopoverChromeView>(chrome_);
  if (!chrome) return;
  const Rect content = frameOfPresentedViewInContainerView();
  const Rect anchor = anchorInContainer();
  chrome->update(content, anchor, content.minY() >= anchor.maxY(), background_.value_or(Color::white()));
  // The content is clipped to the panel's rounded corners.
  if (auto view = presentedView()) {
    view->layer()->setCornerRadius(10);
    view->setClipsToBounds(true);
  }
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
