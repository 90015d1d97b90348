/*
 * Implements the view tree: geometry, hierarchy, constraints, layout, coordinate conversion, hit
 * testing and the responder chain. Bounds, centre and transform are stored, and the frame is
 * worked out from them. A parent holds its subviews strongly and a child points back weakly, so a
 * view must be shared before it takes children. Changes of size, and adding or removing subviews,
 * mark the view and its ancestors for layout; layoutIfNeeded later walks down through the marked
 * views, solving constraints and calling layoutSubviews, parents before children. Animation blocks
 * run through the Animator, which is also told of changes it may animate.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/ConstraintSolver.h"
#include "platform/ui/DisplayChange.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

View::View(const Rect& frame) : layer_(std::make_shared<Layer>()) {
  // A raw back pointer; the destructor clears it, since others may hold the layer for longer than
  // the view lives.
  layer_->owner_ = this;
  bounds_ = Rect({0, 0}, frame.size);
  center_ = frame.center();
}

View::~View() {
  layer_->owner_ = nullptr;
  // Keep the layer's geometry where the view left it, for anyone still holding the layer.
  layer_->frame_ = Rect({center_.x - bounds_.width() / 2, center_.y - bounds_.height() / 2}, bounds_.size);
  for (auto& sub : subviews_) sub->superview_.reset();
}

// --- geometry

Rect View::frame() const {
  // The rectangle is laid around the origin so the transform works about the view's centre. Bounds
  // 100 by 40 with centre (60, 30) give (10, 10, 100, 40); scaled by 2, the same view gives (-40,
  // -10, 200, 80).
  const Rect local(-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height());
  if (transform_.isIdentity()) return local.offsetBy(center_.x, center_.y);
  return transform_.apply(local).offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& f) {
  Animator::shared().noteChange(this, "frame");
  display::changed();
  const Size old = bounds_.size;
  Size size = f.size;
  // With a scale of 2, a frame 200 by 80 yields bounds 100 by 40. A zero scale cannot be divided
  // out, so the size is taken as given; with any rotation or skew only the centre moves.
  if (!transform_.isIdentity()) {
    // Undo a pure scale; other transforms keep the bounds size.
    const double sx = std::hypot(transform_.a, transform_.b), sy = std::hypot(transform_.c, transform_.d);
    size = {sx > 0 ? f.width() / sx : f.width(), sy > 0 ? f.height() / sy : f.height()};
    if (transform_.b != 0 || transform_.c != 0) size = bounds_.size;
  }
  center_ = f.center();
  bounds_.size = size;
  // Only a new size reaches the subviews; a pure move costs no layout. The new bounds must be
  // stored before this, because applyAutoresizing compares them with the old size.
  if (!(old == size)) {
    applyAutoresizing(old);
    setNeedsLayout();
    setNeedsDisplay();
  }
}

void View::setBounds(const Rect& b) {
  Animator::shared().noteChange(this, "bounds");
  display::changed();
  const Size old = bounds_.size;
  // The centre stays, so a new size grows the view evenly to all sides. A new origin alone shifts
  // where subviews appear in the superview, without a layout.
  bounds_ = b;
  if (!(old == b.size)) {
    applyAutoresizing(old);
    setNeedsLayout();
    setNeedsDisplay();
  }
}

void View::setCenter(Point c) {
  Animator::shared().noteChange(this, "center");
  display::changed();
  center_ = c;
}

void View::setTransform(const AffineTransform& t) {
  Animator::shared().noteChange(this, "transform");
  display::changed();
  transform_ = t;
}

// These setters read the frame, change one part and write it back, so on an untransformed view
// setWidth keeps the left edge and moves the centre.
void View::setLeft(double x) { Rect f = frame(); f.origin.x = x; setFrame(f); }
void View::setTop(double y) { Rect f = frame(); f.origin.y = y; setFrame(f); }
void View::setWidth(double w) { Rect f = frame(); f.size.width = w; setFrame(f); }
void View::setHeight(double h) { Rect f = frame(); f.size.height = h; setFrame(f); }
void View::setOrigin(Point p) { Rect f = frame(); f.origin = p; setFrame(f); }
void View::setSize(Size s) { Rect f = frame(); f.size = s; setFrame(f); }

void View::applyAutoresizing(Size old) {
  if (!autoresizesSubviews_) return;
  const double dw = bounds_.width() - old.width, dh = bounds_.height() - old.height;
  if (dw == 0 && dh == 0) return;
  for (auto& sub : subviews_) {
    const unsigned m = sub->autoresizingMask_;
    if (m == Autoresizing::None || !sub->translatesAutoresizing_) continue;
    Rect f = sub->frame();
    auto distribute = [](double delta, bool lo, bool size, bool hi, double curLo, double curSize,
                         double curHi, double& outLo, double& outSize) {
      const int parts = int(lo) + int(size) + int(hi);
      outLo = curLo;
      outSize = curSize;
      if (parts == 0) return;
      // Shared in proportion to the current margins and size, as the platform does.
      double total = (lo ? curLo : 0) + (size ? curSize : 0) + (hi ? curHi : 0);
      // There is nothing to take proportions from, as when the flexible parts are all zero: each
      // gets an equal share.
      if (total <= 0) {
        if (lo) outLo += delta / parts;
        if (size) outSize += delta / parts;
        return;
      }
      // Say the superview grows from 100 to 140 around left margin 20, width 60 and right margin
      // 20, with left and width flexible. The total is 80, so left becomes 20 + 40 * 20 / 80 = 30
      // and width 60 + 40 * 60 / 80 = 90. The right margin has no output; it gets what remains,
      // here still 20.
      if (lo) outLo += delta * curLo / total;
      if (size) outSize += delta * curSize / total;
    };
    double x, w, y, h;
    distribute(dw, m & Autoresizing::FlexibleLeftMargin, m & Autoresizing::FlexibleWidth,
               m & Autoresizing::FlexibleRightMargin, f.minX(), f.width(), old.width - f.maxX(), x, w);
    distribute(dh, m & Autoresizing::FlexibleTopMargin, m & Autoresizing::FlexibleHeight,
               m & Autoresizing::FlexibleBottomMargin, f.minY(), f.height(), old.height - f.maxY(), y, h);
    // Shrinking may push a size below zero, so it stops at 0. setFrame then passes the change on
    // to the subview's own children.
    sub->setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
  }
}

// --- appearance

void View::setBackgroundColor(std::optional<Color> color) {
  Animator::shared().noteChange(this, "backgroundColor");
  layer_->setBackgroundColor(color);
}

void View::setAlpha(double alpha) {
  Animator::shared().noteChange(this, "alpha");
  layer_->setOpacity(alpha);
}

void View::setHidden(bool hidden) { layer_->setHidden(hidden); }

Color View::tintColor() const {
  // The nearest view with its own tint decides, this one included; the colour after the loop is
  // the default when none up to the root has one.
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v->tintColor_) return *v->tintColor_;
  }
  return Color::rgba(0, 122 / 255.0, 1.0);
}

namespace {
void propagateTint(View& v) {
  v.tintColorDidChange();
  for (auto& s : v.subviews()) {
    if (!s->ownTintColor()) propagateTint(*s);
  }
}
}  // namespace

void View::setTintColor(std::optional<Color> c) {
  tintColor_ = c;
  propagateTint(*this);
  setNeedsDisplay();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return sharedAs<View>();
  for (auto& s : subviews_) {
    if (auto found = s->viewWithTag(tag)) return found;
  }
  return nullptr;
}

std::shared_ptr<View> View::findByAccessibility(const std::string& key) {
  // Breadth first, so the match nearest this view wins. The queue keeps each view visited, and
  // labels are tried only after no identifier in the whole subtree matched.
  std::vector<std::shared_ptr<View>> queue{sharedAs<View>()};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    if (queue[i]->accessibilityIdentifier_ == key) return queue[i];
    for (auto& s : queue[i]->subviews_) queue.push_back(s);
  }
  for (auto& v : queue) {
    if (v->accessibilityLabel_ == key) return v;
  }
  return nullptr;
}

// --- hierarchy

void View::detachFromSuperview() {
  display::changed();
  auto parent = superview_.lock();
  if (!parent) return;
  // The parent hears of it while the view is still in its list. Callbacks about moving to a
  // superview or window are left to the callers of this method.
  parent->willRemoveSubview(sharedAs<View>());
  auto& list = parent->subviews_;
  auto self = sharedAs<View>();  // keep alive through the removal
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  superview_.reset();
  // A placement made by an old ancestor's solve means nothing once the view has left it.
  placedByAncestorSolve_ = false;
  parent->setNeedsLayout();
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  display::changed();
  if (!view || view.get() == this) return;
  // weak_from_this is empty on an unshared view and during construction, so adding subviews in a
  // constructor logs an error and adds nothing.
  auto self = std::static_pointer_cast<View>(weak_from_this().lock());
  if (!self) {
    foundation::Log::error("a view must be shared (std::make_shared) before it takes subviews");
    return;
  }
  auto keep = view;
  // Taken before the move; the window callback goes out only if the window differs afterwards, so
  // reordering within a window sends none.
  const auto oldWindow = view->window();
  view->willMoveToSuperview(self);
  if (view->superview_.lock().get() == this) {
    auto& list = subviews_;
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
  } else {
    view->detachFromSuperview();
  }
  // Limited after the removal, which may have shortened the list: addSubview on a view already
  // among three passes 3, and 2 is now the end.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->superview_ = self;
  view->didMoveToSuperview();
  didAddSubview(view);
  if (view->window() != oldWindow) view->notifyMovedToWindow();
  setNeedsLayout();
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  std::size_t index = it == subviews_.end() ? 0 : static_cast<std::size_t>(it - subviews_.begin());
  if (view && view->superview_.lock().get() == this) {
    auto self = std::find(subviews_.begin(), subviews_.end(), view);
    // Taking the view out first moves the sibling down by one. For A below C in [A, B, C] the
    // index goes from 2 to 1, giving [B, A, C].
    if (self != subviews_.end() && self < it) --index;
  }
  insertSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) return addSubview(view);
  std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
  if (view && view->superview_.lock().get() == this) {
    auto self = std::find(subviews_.begin(), subviews_.end(), view);
    if (self != subviews_.end() && self < it) --index;
  }
  insertSubview(view, index);
}

void View::removeFromSuperview() {
  auto parent = superview_.lock();
  if (!parent) return;
  // The parent's list may hold the last reference; this keeps the view alive until the end of the
  // method.
  auto keep = sharedAs<View>();
  const auto oldWindow = window();
  willMoveToSuperview(nullptr);
  // The constraints above that name this view or one inside it go with it: they could not be
  // solved any more, and a view that refills itself would pile them up (each keeping the memory
  // of the views it names).
  for (auto ancestor = parent; ancestor; ancestor = ancestor->superview()) {
    // Collected first and removed afterwards, because removal changes the list being walked.
    std::vector<std::shared_ptr<LayoutConstraint>> naming;
    for (const auto& c : ancestor->constraints_) {
      const auto first = c->firstItem();
      const auto second = c->secondItem();
      if ((first && (first.get() == this || first->isDescendantOf(this))) ||
          (second && (second.get() == this || second->isDescendantOf(this)))) {
        naming.push_back(c);
      }
    }
    ancestor->removeConstraints(naming);
  }
  // A first responder leaving the window resigns.
  if (oldWindow) {
    if (auto fr = Application::shared().firstResponder()) {
      auto frView = std::dynamic_pointer_cast<View>(fr);
      if (frView && (frView.get() == this || frView->isDescendantOf(this))) fr->resignFirstResponder();
    }
  }
  detachFromSuperview();
  didMoveToSuperview();
  if (oldWindow) notifyMovedToWindow();
  // What was in front of the window closed: the keys go back to what shows now.
  if (oldWindow && parent == oldWindow) Application::shared().keyFocus().frontClosed();
}

void View::notifyMovedToWindow() {
  // A child controller's view entering or leaving a visible window appears or disappears
  // with it (transitions that the platform runs itself are already under way and unaffected).
  if (auto vc = viewController_.lock()) {
    auto parent = vc->parentViewController();
    const bool parentVisible = parent && (parent->appearanceState() == AppearanceState::Appeared ||
                                          parent->appearanceState() == AppearanceState::Appearing);
    auto w = window();
    // The Disappeared and Appeared checks keep a controller from getting the same transition
    // twice. Leaving depends only on having no window, whatever the parent's state.
    if (parentVisible && w && !w->isHidden() && vc->appearanceState() == AppearanceState::Disappeared) {
      vc->beginAppearanceTransition(true, false);
      vc->endAppearanceTransition();
    } else if (!w && vc->appearanceState() == AppearanceState::Appeared) {
      vc->beginAppearanceTransition(false, false);
      vc->endAppearanceTransition();
    }
  }
  didMoveToWindow();
  // Walks a copy, since a callback may add or remove subviews.
  for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) s->notifyMovedToWindow();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  display::changed();
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.push_back(view);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  display::changed();
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), view);
}

bool View::isDescendantOf(const View* ancestor) const {
  for (auto v = superview_.lock(); v; v = v->superview_.lock()) {
    if (v.get() == ancestor) return true;
  }
  return false;
}

std::shared_ptr<Window> View::window() const {
  const View* top = this;
  std::shared_ptr<View> holder;
  while (auto s = top->superview_.lock()) {
    holder = s;
    top = s.get();
  }
  // Only a tree whose root is a Window has one; a window returns itself.
  auto* w = dynamic_cast<const Window*>(top);
  if (!w) return nullptr;
  return std::static_pointer_cast<Window>(std::const_pointer_cast<Responder>(w->weak_from_this().lock()));
}

std::shared_ptr<ViewController> View::enclosingViewController() const {
  for (const View* v = this; v;) {
    if (auto vc = v->viewController_.lock()) return vc;
    auto s = v->superview_.lock();
    v = s.get();
  }
  return nullptr;
}

// --- constraints and layout

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& c) {
  if (!c) return;
  // A constraint has one owner: adding it elsewhere takes it from the first, and adding it again
  // to the same view does nothing.
  if (auto o = c->owner_.lock()) {
    if (o.get() == this) return;
    o->removeConstraint(c);
  }
  c->owner_ = std::static_pointer_cast<View>(weak_from_this().lock());
  constraints_.push_back(c);
  setNeedsLayout();
  if (auto s = superview()) s->setNeedsLayout();
  c->invalidateItems();
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (auto& c : cs) addConstraint(c);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& c) {
  auto it = std::find(constraints_.begin(), constraints_.end(), c);
  if (it == constraints_.end()) return;
  // `c` may refer to the very entry erased below; the copy keeps the constraint alive for the last
  // call.
  auto removed = *it;
  removed->owner_.reset();
  constraints_.erase(it);
  setNeedsLayout();
  if (auto s = superview()) s->setNeedsLayout();
  removed->invalidateItems();
}

void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (auto& c : cs) removeConstraint(c);
}

void View::updateConstraintsIfNeeded() {
  if (needsUpdateConstraints_) {
    // Cleared first, so a request made inside updateConstraints stands for the next pass.
    needsUpdateConstraints_ = false;
    updateConstraints();
  }
  for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) s->updateConstraintsIfNeeded();
}

void View::setNeedsLayout() {
  needsLayout_ = true;
  display::changed();
  // Asked again after an ancestor's solve placed it: it solves for itself.
  placedByAncestorSolve_ = false;
  // Counts on the ancestors of a marked view being marked already; the climb below ends at the
  // first marked one for the same reason. Without these marks layoutIfNeeded at the root would
  // return before reaching this view.
  if (subtreeNeedsLayout_) return;
  subtreeNeedsLayout_ = true;
  for (auto v = superview_.lock(); v && !v->subtreeNeedsLayout_; v = v->superview_.lock()) {
    v->subtreeNeedsLayout_ = true;
  }
}

void View::setNeedsConstraintLayout() {
  setNeedsLayout();
  // Up through the constrained views to the view whose solve places them.
  for (auto v = superview(); v; v = v->superview()) {
    v->setNeedsLayout();
    if (v->translatesAutoresizing_) break;
  }
}

void View::setContentHuggingPriority(float priority, LayoutConstraintAxis axis) {
  hugging_[static_cast<int>(axis)] = priority;
  setNeedsConstraintLayout();
}

void View::setContentCompressionResistancePriority(float priority, LayoutConstraintAxis axis) {
  compression_[static_cast<int>(axis)] = priority;
  setNeedsConstraintLayout();
}

void View::solveConstraints() { ui::solveConstraints(*this, false, 0); }

void View::layoutIfNeeded() {
  // A call from inside the view's own layout returns here instead of recursing.
  if (inLayout_ || !subtreeNeedsLayout_) return;
  // Cleared before the work, so a setNeedsLayout made during it marks the view again for the next
  // pass.
  subtreeNeedsLayout_ = false;
  inLayout_ = true;
  // When an ancestor's solve has covered this view, its own solve is skipped this once;
  // layoutSubviews still runs.
  const bool placed = std::exchange(placedByAncestorSolve_, false);
  if (needsUpdateConstraints_) {
    needsUpdateConstraints_ = false;
    updateConstraints();
  }
  if (needsLayout_) {
    needsLayout_ = false;
    auto vc = viewController_.lock();
    if (vc) vc->viewWillLayoutSubviews();
    if (!placed) solveConstraints();
    layoutSubviews();
    if (vc) vc->viewDidLayoutSubviews();
    if (Animator::shared().isAnimating()) Animator::shared().noteChange(this, "constraints");
  }
  // Children come last, when this view's solve and layoutSubviews have set their sizes.
  for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) s->layoutIfNeeded();
  inLayout_ = false;
}

void View::layoutSubviews() {}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
  // The base sizeThatFits returns the present size, so this has an effect only where it is
  // overridden.
  const Size s = sizeThatFits({1e7, 1e7});
  setSize(s);
}

Size View::systemLayoutSizeFittingSize(Size target) const {
  auto* self = const_cast<View*>(this);
  // The width is fixed first and returned as it is; only the height is worked out: by the solver,
  // else by sizeThatFits if the intrinsic height is not negative, else from the target, not below
  // 0.
  const double width = target.width > 0 ? target.width : bounds_.width();
  auto h = ui::solveConstraints(*self, true, width);
  const Size intrinsic = intrinsicContentSize();
  if (!h) {
    if (intrinsic.height >= 0) return {width, sizeThatFits({width, 1e7}).height};
    return {width, std::max(target.height, 0.0)};
  }
  return {width, *h};
}

void View::draw(GraphicsContext&, const Rect&) {}

// --- geometry between views

namespace {

// The chain of views from `v` up to its root, `v` first.
std::vector<const View*> chainOf(const View* v) {
  std::vector<const View*> out;
  for (const View* x = v; x;) {
    out.push_back(x);
    auto s = x->superview();
    x = s.get();
  }
  return out;
}

// A point in `v`'s coordinates to its superview's.
Point toSuper(const View* v, Point p) {
  // Measures from the centre of the bounds, transforms, then adds the view's centre. With bounds
  // (0, 200, 100, 40), centre (60, 30) and no transform, the point (0, 200) becomes (-50, -20) and
  // then (10, 10): the bounds origin is taken off on the way.
  const Rect b = v->bounds();
  Point local{p.x - b.x() - b.width() / 2, p.y - b.y() - b.height() / 2};
  local = v->transform().apply(local);
  return {local.x + v->center().x, local.y + v->center().y};
}

Point fromSuper(const View* v, Point p) {
  const Rect b = v->bounds();
  Point local{p.x - v->center().x, p.y - v->center().y};
  local = v->transform().inverted().apply(local);
  return {local.x + b.x() + b.width() / 2, local.y + b.y() + b.height() / 2};
}

}  // namespace

Point View::convertPointTo(Point p, const View* to) const {
  for (const View* v : chainOf(this)) {
    // If `to` is an ancestor or the view itself, the climb ends there. The root's own centre and
    // transform are not applied, as it has no superview.
    if (v == to) return p;
    if (!v->superview()) break;
    p = toSuper(v, p);
  }
  // `p` is now in root coordinates (a window's coordinates are the screen's).
  if (!to) return p;
  auto chain = chainOf(to);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // On the way down the root is skipped for the same reason. Views in different trees are
    // converted as if their roots shared one space.
    if (!(*it)->superview()) continue;
    p = fromSuper(*it, p);
  }
  return p;
}

Point View::convertPointFrom(Point p, const View* from) const {
  if (from) return from->convertPointTo(p, this);
  auto chain = chainOf(this);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(*it)->superview()) continue;
    p = fromSuper(*it, p);
  }
  return p;
}

Rect View::convertRectTo(const Rect& r, const View* to) const {
  const Point a = convertPointTo({r.minX(), r.minY()}, to);
  const Point b = convertPointTo({r.maxX(), r.maxY()}, to);
  // A flip can swap the corners, so the smaller value becomes the origin and the size stays
  // positive: x of 100 and 0 gives 0 with width 100.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
  const Point a = convertPointFrom({r.minX(), r.minY()}, from);
  const Point b = convertPointFrom({r.maxX(), r.maxY()}, from);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool View::pointInside(Point p) const { return bounds_.contains(p); }

std::shared_ptr<View> View::hitTest(Point p) {
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
  // Subviews are not asked about a point outside the bounds, even where they reach beyond them.
  if (!pointInside(p)) return nullptr;
  // Topmost first, in the order the renderer draws: by z position, then array order.
  const bool layered = std::any_of(subviews_.begin(), subviews_.end(),
                                   [](const auto& s) { return s->layer()->zPosition() != 0; });
  if (!layered) {
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
      auto sub = *it;
      if (auto hit = sub->hitTest(fromSuper(sub.get(), p))) return hit;
    }
    return sharedAs<View>();
  }
  std::vector<std::shared_ptr<View>> order = subviews_;
  // Stable, so equal z keeps array order: with z of 0, 5, 0 for A, B, C the order is A, C, B and
  // the hits are tried as B, C, A.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a->layer()->zPosition() < b->layer()->zPosition();
  });
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (auto hit = (*it)->hitTest(fromSuper(it->get(), p))) return hit;
  }
  return sharedAs<View>();
}

// --- gestures

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
  if (!g) return;
  // A recogniser sits on one view at a time; adding it again to the same view moves it to the end.
  if (auto old = g->view()) old->removeGestureRecognizer(g);
  g->setView(std::static_pointer_cast<View>(weak_from_this().lock()));
  gestures_.push_back(g);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
  auto it = std::find(gestures_.begin(), gestures_.end(), g);
  if (it == gestures_.end()) return;
  (*it)->setView(nullptr);
  gestures_.erase(it);
}

SizeClass View::horizontalSizeClass() const {
  return Application::shared().idiom() == UserInterfaceIdiom::Pad ? SizeClass::Regular
                                                                   : SizeClass::Compact;
}

// --- animations

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
  animate(duration, 0, 0, animations, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options,
                   const std::function<void()>& animations, std::function<void(bool)> completion) {
  Animator::shared().run(AnimationRecord::Kind::Block, duration, delay, options, 0, 0, nullptr,
                         animations, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double damping, double velocity,
                             unsigned options, const std::function<void()>& animations,
                             std::function<void(bool)> completion) {
  Animator::shared().run(AnimationRecord::Kind::Spring, duration, delay, options, damping, velocity,
                         nullptr, animations, std::move(completion));
}

void View::transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                      const std::function<void()>& animations, std::function<void(bool)> completion) {
  Animator::shared().run(AnimationRecord::Kind::Transition, duration, 0, options, 0, 0, view,
                         animations, std::move(completion));
}

void View::transitionFromView(const std::shared_ptr<View>& from, const std::shared_ptr<View>& to,
                              double duration, unsigned options, std::function<void(bool)> completion) {
  auto parent = from ? from->superview() : nullptr;
  Animator::shared().run(AnimationRecord::Kind::Transition, duration, 0, options, 0, 0, parent,
                         [&] {
                           // `to` goes in before `from` goes out, so it takes its place: [A, from,
                           // B] becomes [A, from, to, B], then [A, to, B]. The captures are
                           // references, so the block has to run before this method returns.
                           if (parent && to) parent->insertSubviewAbove(to, from);
                           if (from) from->removeFromSuperview();
                         },
                         std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& actions) {
  Animator::shared().performWithoutAnimation(actions);
}

void View::cancelBlockAnimations() { Animator::shared().cancelAnimations(this); }

// --- responder chain

std::shared_ptr<Responder> View::nextResponder() const {
  if (auto vc = viewController_.lock()) return vc;
  return superview_.lock();
}

void View::endEditing(bool) {
  auto fr = Application::shared().firstResponder();
  auto v = std::dynamic_pointer_cast<View>(fr);
  // A first responder that is no view, or lies outside this subtree, is left alone. The flag is
  // not read.
  if (v && (v.get() == this || v->isDescendantOf(this))) fr->resignFirstResponder();
}

}  // namespace ui
