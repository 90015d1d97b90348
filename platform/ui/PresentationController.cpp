/*
 * Works out where a presented screen goes over its presenter and, for a popover, draws the panel
 * with its arrow and handles taps beside it. The base controller takes its style when built and
 * turns it into a frame; the popover controller instead places the frame against an anchor, unless
 * its style is no longer Popover. The panel's view is created as the transition begins and updated
 * at each container layout, from the same frame calculation as the content, so that the two agree.
 * The transition context gives an animator its views and frames and reports the end once.
 */
#include "platform/ui/PresentationController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

PresentationController::PresentationController(const std::shared_ptr<ViewController>& presented,
                                               const std::shared_ptr<ViewController>& presenting)
    : presented_(presented), presenting_(presenting) {
  // The style is copied here, so a later change on the controller does not reach this object; a
  // null controller leaves FullScreen.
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
    // In a 1024 × 768 container a page sheet is 768 × 748, placed at (128, 10). A preferred size
    // replaces this one when both its sides are positive.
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
  // A dismissed controller gets an empty rectangle, so an animator has to choose where it leaves
  // to.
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
  // A moved-from std::function has an unspecified value, so it is emptied by hand. The local one
  // keeps its captures alive through the call.
  onComplete = nullptr;
  if (callback) callback(didComplete);
}

Rect PopoverPresentationController::anchorInContainer() const {
  Rect anchor = sourceRect_;
  // Without a source view the rectangle is taken as it stands. Callers compare the result with the
  // container's bounds and convert it no further.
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
  constexpr double kMargin = 10;
  constexpr double kMinimumHeight = 120;
  // Below its anchor (arrow up) unless only down is allowed; when both are, above it where it
  // fits whole there and not below.
  bool down = (arrows_ & PopoverArrowDirection::Down) && !(arrows_ & PopoverArrowDirection::Up);
  if ((arrows_ & PopoverArrowDirection::Down) && (arrows_ & PopoverArrowDirection::Up)) {
    // Both tests use the full wanted height, before any shortening. With bounds 768 high, an
    // anchor from 600 to 640 and a height of 480, below would end at 1133, past 758, while above
    // starts at 107, so the panel goes above.
    const bool fitsBelow = anchor.maxY() + kArrowHeight + size.height <= bounds.height() - kMargin;
    const bool fitsAbove = anchor.minY() - kArrowHeight - size.height >= 20;
    down = !fitsBelow && fitsAbove;
  }
  size.width = std::min(size.width, std::max(0.0, bounds.width() - 2 * kMargin));
  double x = anchor.midX() - size.width / 2;
  // The inner max keeps the upper bound from falling under the lower one, which std::clamp does
  // not allow.
  x = std::clamp(x, kMargin, std::max(kMargin, bounds.width() - size.width - kMargin));
  // Beside its anchor, shortened to fit the screen as long as a useful height is left; only
  // then moved over the anchor.
  double y = down ? anchor.minY() - kArrowHeight - size.height : anchor.maxY() + kArrowHeight;
  if (!down && y + size.height > bounds.height() - kMargin) {
    // With 768 high bounds and y at 513, a height of 480 becomes 245. With y at 713 just 45 would
    // be left, so the height is 120 and the last clamp moves the panel up to 638.
    size.height = std::max(kMinimumHeight, bounds.height() - kMargin - y);
  } else if (down && y < 20) {
    const double room = anchor.minY() - kArrowHeight - 20;
    // An anchor top at 300 leaves 267, and the panel then starts at 20. A top at 100 leaves 67,
    // too little, so the height stays whole and the last clamp brings y back to 20.
    if (room >= kMinimumHeight) size.height = room;
    y = anchor.minY() - kArrowHeight - size.height;
  }
  y = std::clamp(y, 20.0, std::max(20.0, bounds.height() - size.height - kMargin));
  return {x, y, size.width, size.height};
}

namespace {

// The popover's frame: a rounded panel with an arrow pointing at the anchor, drawn as one shape
// with one outline and one shadow, so that the arrow shows also over a white bar.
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
    // The view spans its superview, so the content and anchor rectangles serve as drawing
    // coordinates unchanged, and the arrow and shadow have room outside the panel.
    setFrame(superview() ? superview()->bounds() : content);
    setNeedsDisplay();
  }
  void draw(GraphicsContext& context, const Rect&) override {
    if (content_.width() <= 0 || content_.height() <= 0) return;
    // A soft shadow: a few widening, fading outlines of the shape, a little below it.
    for (int i = 4; i >= 1; --i) {
      StrokeStyle spread;
      // Widths run 24, 18, 12, 6, centred on the outline. The strokes overlap most near the edge,
      // which makes the shadow darkest there; the fill drawn afterwards covers what falls inside
      // the shape.
      spread.lineWidth = i * 6.0;
      spread.lineJoin = LineJoin::Round;
      context.strokePath(outline(4), spread, Color::white(0, 0.035));
    }
    const Path shape = outline(0);
    context.fillPath(shape, fill_);
    StrokeStyle hairline;
    hairline.lineWidth = 0.5;
    context.strokePath(shape, hairline, Color::white(0, 0.2));
  }

 private:
  static constexpr double kRadius = 10;
  static constexpr double kArrowHalfWidth = 13;

  // The panel's rounded rectangle with the arrow on its top or bottom edge, moved down by `dy`.
  Path outline(double dy) const {
    const double x0 = content_.minX(), x1 = content_.maxX();
    const double y0 = content_.minY() + dy, y1 = content_.maxY() + dy;
    const double r = std::min({kRadius, content_.width() / 2, content_.height() / 2});
    const double lowest = x0 + r + kArrowHalfWidth;
    // Keeps the arrow's base clear of the rounded corners: for a panel from 100 to 420 the tip
    // stays within 123 to 397, even if the anchor's middle is at 410. The max covers panels too
    // narrow for that range.
    const double tipX = std::clamp(anchor_.midX(), lowest, std::max(lowest, x1 - r - kArrowHalfWidth));
    const double h = PopoverPresentationController::kArrowHeight;
    Path path;
    path.moveTo({x0 + r, y0});
    if (arrowUp_) {
      path.lineTo({tipX - kArrowHalfWidth, y0});
      path.lineTo({tipX, y0 - h});
      path.lineTo({tipX + kArrowHalfWidth, y0});
    }
    path.addArc({x1 - r, y0 + r}, r, -M_PI / 2, 0, true);
    path.addArc({x1 - r, y1 - r}, r, 0, M_PI / 2, true);
    // The outline runs clockwise on screen, so the bottom arrow is traced from right to left,
    // between the two lower corners.
    if (!arrowUp_) {
      path.lineTo({tipX + kArrowHalfWidth, y1});
      path.lineTo({tipX, y1 + h});
      path.lineTo({tipX - kArrowHalfWidth, y1});
    }
    path.addArc({x0 + r, y1 - r}, r, M_PI / 2, M_PI, true);
    path.addArc({x0 + r, y0 + r}, r, M_PI, 3 * M_PI / 2, true);
    path.close();
    return path;
  }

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
  // Must follow addSubview, as the chrome takes its frame from its superview.
  updateChrome();
}

void PopoverPresentationController::containerViewDidLayoutSubviews() {
  PresentationController::containerViewDidLayoutSubviews();
  updateChrome();
}

void PopoverPresentationController::updateChrome() {
  auto chrome = std::static_pointer_cast<PopoverChromeView>(chrome_);
  // There is no chrome before the transition begins or for a style other than Popover, so the
  // corner rounding below is skipped then too. The cast relies on chrome_ holding nothing but a
  // PopoverChromeView.
  if (!chrome) return;
  const Rect content = frameOfPresentedViewInContainerView();
  const Rect anchor = anchorInContainer();
  chrome->update(content, anchor, content.minY() >= anchor.maxY(), background_.value_or(Color::white()));
  // The content is clipped to the panel's rounded corners.
  if (auto view = presentedView()) {
    // Has to match kRadius in PopoverChromeView, or the content's corners and the drawn panel's
    // part.
    view->layer()->setCornerRadius(10);
    view->setClipsToBounds(true);
  }
}

bool PopoverPresentationController::shouldRemovePresentersView() const {
  // Unlike in the base class, CurrentContext leaves the presenter's view in place.
  return style_ == ModalPresentationStyle::FullScreen;
}

bool PopoverPresentationController::dismissByTappingOutside() {
  auto vc = presented_.lock();
  if (!vc || vc->isModalInPopover()) return false;
  auto d = delegate();
  if (d && !d->popoverPresentationControllerShouldDismissPopover(*this)) return false;
  // Dismissing may release the last other reference to this controller; this one keeps it valid
  // for the delegate's call below.
  auto self = std::static_pointer_cast<PopoverPresentationController>(shared_from_this());
  // A tap beside an alert's pop-over is its answer, not a screen taken down under it.
  if (auto alert = std::dynamic_pointer_cast<AlertController>(vc)) {
    alert->dismissAnswered(false);
  } else {
    vc->dismiss(false);
  }
  if (d) d->popoverPresentationControllerDidDismissPopover(*self);
  return true;
}

bool PopoverPresentationController::tapOutside() {
  auto vc = presented_.lock();
  if (!vc) return false;
  if (vc->isViewLoaded() && Window::holdsTypedText(*vc->view())) {
    auto window = vc->view()->window();
    // Escape goes to the window, so it is sent just when this popover is the topmost screen;
    // otherwise the tap changes nothing. The delegate is not asked on this path.
    if (window && window->topPresentedViewController() == vc) window->pressEscape();
    return !vc->presentingViewController() || vc->isBeingDismissed();
  }
  return dismissByTappingOutside();
}

void PopoverPresentationController::reposition() {
  auto d = delegate();
  if (d) {
    Rect rect = sourceRect_;
    auto view = sourceView_.lock();
    // The delegate edits local copies, which are stored back before the frame is worked out from
    // them. The local view pointer also holds a newly chosen view during the call.
    d->willRepositionPopover(*this, rect, view);
    sourceRect_ = rect;
    sourceView_ = view;
  }
  if (auto v = presentedView()) v->setFrame(frameOfPresentedViewInContainerView());
}

}  // namespace ui
