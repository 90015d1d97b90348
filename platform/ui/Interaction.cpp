/*
 * Plays the user's part in code: taps, swipes, pans, drags, wheel turns and keys aimed at the key
 * window or at a given view. A gesture on a view first lays out its window and hit-tests the
 * middle of the view's visible part, then drives the matching recognisers directly or hands the
 * point to a touch router. Drags and pointer moves span several calls, with their state kept
 * between them in function statics: begin or down comes first, and the later calls return false
 * when nothing is being tracked.
 */
#include "platform/ui/Interaction.h"

#include <algorithm>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

std::shared_ptr<Window> keyWindow() { return Application::shared().keyWindow(); }

// The recognisers of a kind under the view, deepest first, that want this touch.
std::vector<std::shared_ptr<GestureRecognizer>> recognizers(const std::shared_ptr<View>& hit, GestureKind kind,
                                                            const Touch& touch) {
  std::vector<std::shared_ptr<GestureRecognizer>> out;
  // Walking from the hit view up through its superviews puts the deepest recognisers first, and
  // winners() relies on that order when it takes the front one.
  for (auto v = hit; v; v = v->superview()) {
    for (auto& g : v->gestureRecognizers()) {
      if (!g->isEnabled() || g->kind() != kind) continue;
      auto d = g->delegate();
      // A recogniser without a delegate takes part; with one, both questions must be answered yes,
      // and the second is not asked after a first no.
      if (d && !d->gestureRecognizerShouldReceiveTouch(*g, touch)) continue;
      if (d && !d->gestureRecognizerShouldBegin(*g)) continue;
      out.push_back(g);
    }
  }
  return out;
}

// The first recogniser and those that recognise together with it.
std::vector<std::shared_ptr<GestureRecognizer>> winners(const std::vector<std::shared_ptr<GestureRecognizer>>& all) {
  std::vector<std::shared_ptr<GestureRecognizer>> out;
  if (all.empty()) return out;
  out.push_back(all.front());
  // Later recognisers are compared with the first one only, and a yes from either delegate is
  // enough. With A, B and C found, B and C both join if each goes together with A, though they are
  // never asked about each other.
  for (std::size_t i = 1; i < all.size(); ++i) {
    auto d = all.front()->delegate();
    auto d2 = all[i]->delegate();
    if ((d && d->shouldRecognizeSimultaneously(*all.front(), *all[i])) ||
        (d2 && d2->shouldRecognizeSimultaneously(*all[i], *all.front()))) {
      out.push_back(all[i]);
    }
  }
  return out;
}

// The result of a hit test, with the point in window coordinates. It is empty without a window,
// and the view alone is null when nothing was hit, so callers test the view before using the rest.
struct Hit {
  std::shared_ptr<Window> window;
  std::shared_ptr<View> view;
  Point point;
};

Hit hitAt(Point p, std::shared_ptr<Window> window) {
  if (!window) window = keyWindow();
  if (!window) return {};
  // Pending layout is done first, as the hit test would otherwise work on old frames.
  window->layoutIfNeeded();
  return {window, window->hitTest(p), p};
}

// Aims at the part of the view inside the window: one spanning x 300 to 500 in a window 320 wide
// is touched at x 310, not at its own centre of 400. A view wholly outside falls back to its own
// centre. The view returned is whatever the hit test finds there, which may be a descendant or
// something lying on top.
Hit hitView(const std::shared_ptr<View>& view) {
  if (!view) return {};
  auto window = view->window();
  if (!window) return {};
  window->layoutIfNeeded();
  const Rect visible = view->convertRectTo(view->bounds(), window.get()).intersection(window->bounds());
  const Point p = visible.isEmpty() ? view->convertPointTo(view->bounds().center(), window.get()) : visible.center();
  return {window, window->hitTest(p), p};
}

// Taps the hit view and its recognisers; true means a view was hit, even if no recogniser took the
// tap. The recognisers are chosen before the view hears of the touch, so what its handler changes
// does not alter the choice.
bool deliverTap(const Hit& hit) {
  if (!hit.view) return false;
  Touch began(hit.window, hit.view, hit.point, TouchPhase::Began);
  auto taps = winners(recognizers(hit.view, GestureKind::Tap, began));
  bool cancels = false;
  // One winner that cancels touches is enough for the view to get touchesCancelled in place of
  // touchesEnded; it never gets both.
  for (auto& g : taps) cancels = cancels || g->cancelsTouchesInView();
  hit.view->touchesBegan(began);
  for (auto& g : taps) g->drive(GestureState::Ended, hit.point);
  Touch ended(hit.window, hit.view, hit.point, cancels ? TouchPhase::Cancelled : TouchPhase::Ended);
  if (cancels) hit.view->touchesCancelled(ended);
  else hit.view->touchesEnded(ended);
  return true;
}

}  // namespace

bool Interaction::tap(const std::shared_ptr<View>& view) {
  const Hit hit = hitView(view);
  if (!hit.view) return false;
  // Worked out before the tap is delivered, since handlers may rearrange the views. A tap caught
  // by a covering view is still delivered there, but the result is false.
  const bool landed = hit.view == view || hit.view->isDescendantOf(view.get());
  deliverTap(hit);
  return landed;
}

bool Interaction::pressKey(Key key, unsigned modifiers) {
  return Application::shared().keyFocus().pressKey(key, modifiers);
}

bool Interaction::typeKeys(const std::string& text) {
  // As the window passes keys on: a space is the Space key unless a field is being edited.
  auto& focus = Application::shared().keyFocus();
  bool done = true;
  std::string run;
  auto flush = [&] {
    // The call stands before `&& done` so that a failed run does not keep later ones from being
    // typed; the failure still shows in the result.
    if (!run.empty()) done = focus.typeText(run) && done;
    run.clear();
  };
  for (const char c : text) {
    if (c != ' ') {
      run += c;
      continue;
    }
    flush();
    // The editing responder is looked up anew at each space, after the text before it has gone
    // out, because those keys may have moved the focus. With no field being edited, "ab cd"
    // becomes the text "ab", the Space key and the text "cd".
    done = (focus.editingResponder() ? focus.typeText(" ") : focus.pressKey(Key::Space)) && done;
  }
  flush();
  return done;
}

std::shared_ptr<View> Interaction::focusedView() { return Application::shared().keyFocus().focusedView(); }

bool Interaction::tapAt(Point p, std::shared_ptr<Window> window) { return deliverTap(hitAt(p, std::move(window))); }

bool Interaction::longPress(const std::shared_ptr<View>& view) {
  const Hit hit = hitView(view);
  if (!hit.view) return false;
  Touch began(hit.window, hit.view, hit.point, TouchPhase::Began);
  auto found = winners(recognizers(hit.view, GestureKind::LongPress, began));
  // All winners begin before the first one ends. The view itself gets no touches here, so without
  // a recogniser nothing happens and the result is false.
  for (auto& g : found) g->drive(GestureState::Began, hit.point);
  for (auto& g : found) g->drive(GestureState::Ended, hit.point);
  return !found.empty();
}

bool Interaction::swipe(const std::shared_ptr<View>& view, unsigned direction) {
  const Hit hit = hitView(view);
  if (!hit.view) return false;
  Touch began(hit.window, hit.view, hit.point, TouchPhase::Began);
  std::vector<std::shared_ptr<GestureRecognizer>> matching;
  for (auto& g : recognizers(hit.view, GestureKind::Swipe, began)) {
    // The cast rests on recognizers() having kept only the Swipe kind. Directions are bits, and
    // they are filtered before winners() so that a deeper recogniser for another direction cannot
    // take first place.
    if (static_cast<SwipeGestureRecognizer&>(*g).direction & direction) matching.push_back(g);
  }
  auto found = winners(matching);
  for (auto& g : found) g->drive(GestureState::Ended, hit.point);
  if (!found.empty()) return true;
  // No recogniser: a scroll view under the finger scrolls.
  for (auto v = hit.view; v; v = v->superview()) {
    if (auto s = std::dynamic_pointer_cast<ScrollView>(v)) {
      const double d = 100;
      Point t{0, 0};
      if (direction & SwipeDirection::Left) t.x = -d;
      if (direction & SwipeDirection::Right) t.x = d;
      if (direction & SwipeDirection::Up) t.y = -d;
      if (direction & SwipeDirection::Down) t.y = d;
      // The second argument has the opposite sign to the finger's movement on each axis: a left
      // swipe passes (-100, 0) and (1, 0). If opposite bits are both set, the later test wins,
      // Right over Left and Down over Up.
      s->drag(t, {t.x < 0 ? 1.0 : t.x > 0 ? -1.0 : 0.0, t.y < 0 ? 1.0 : t.y > 0 ? -1.0 : 0.0});
      return true;
    }
  }
  return false;
}

namespace {
// Takes the recognisers through began, changed and ended or cancelled, one full pass per state, so
// each has begun before any moves. Edge pans come through here too, so their class must derive
// from the pan recogniser. Translation and velocity are set before the state is driven, so that
// handlers run by it can read them.
bool drivePan(const std::vector<std::shared_ptr<GestureRecognizer>>& found, Point start, Point translation, bool cancel) {
  for (auto& g : found) {
    auto& pan = static_cast<PanGestureRecognizer&>(*g);
    pan.setDriverTranslation({0, 0});
    pan.drive(GestureState::Began, start);
  }
  for (auto& g : found) {
    auto& pan = static_cast<PanGestureRecognizer&>(*g);
    pan.setDriverTranslation(translation);
    pan.drive(GestureState::Changed, start + translation);
  }
  for (auto& g : found) {
    auto& pan = static_cast<PanGestureRecognizer&>(*g);
    // The velocity is twice the translation: a pan of (50, 0) ends at (100, 0).
    pan.setDriverVelocity({translation.x * 2, translation.y * 2});
    pan.drive(cancel ? GestureState::Cancelled : GestureState::Ended, start + translation);
  }
  return !found.empty();
}
}  // namespace

bool Interaction::pan(const std::shared_ptr<View>& view, Point translation) {
  const Hit hit = hitView(view);
  if (!hit.view) return false;
  Touch began(hit.window, hit.view, hit.point, TouchPhase::Began);
  return drivePan(winners(recognizers(hit.view, GestureKind::Pan, began)), hit.point, translation, false);
}

bool Interaction::edgePan(unsigned edge, Point translation, bool cancel) {
  auto window = keyWindow();
  if (!window) return false;
  const Rect b = window->bounds();
  // Starts in the middle and moves one point inside the named edge: in a 320 by 480 window at the
  // origin, Left gives (1, 240) and Right (319, 240). Two adjoining edges give a corner.
  Point start{b.midX(), b.midY()};
  if (edge & RectEdge::Left) start.x = 1;
  if (edge & RectEdge::Right) start.x = b.maxX() - 1;
  if (edge & RectEdge::Top) start.y = 1;
  if (edge & RectEdge::Bottom) start.y = b.maxY() - 1;
  const Hit hit = hitAt(start, window);
  if (!hit.view) return false;
  Touch began(hit.window, hit.view, hit.point, TouchPhase::Began);
  std::vector<std::shared_ptr<GestureRecognizer>> matching;
  for (auto& g : recognizers(hit.view, GestureKind::ScreenEdgePan, began)) {
    if (static_cast<ScreenEdgePanGestureRecognizer&>(*g).edges & edge) matching.push_back(g);
  }
  return drivePan(winners(matching), start, translation, cancel);
}

namespace {
// The scroll view shared by beginDrag, moveDrag and endDrag. It is weak, so an unfinished drag
// does not keep the view alive.
std::weak_ptr<ScrollView>& draggedScrollView() {
  static std::weak_ptr<ScrollView> view;
  return view;
}
}  // namespace

std::shared_ptr<ScrollView> Interaction::beginDrag(const std::shared_ptr<View>& view) {
  const Hit hit = hitView(view);
  for (auto v = hit.view; v; v = v->superview()) {
    if (auto s = std::dynamic_pointer_cast<ScrollView>(v)) {
      // The nearest scroll view decides: if its scrolling is off, the search stops and no outer
      // one is tried.
      if (!s->isScrollEnabled()) return nullptr;
      draggedScrollView() = s;
      s->beginDragging();
      return s;
    }
  }
  return nullptr;
}

bool Interaction::moveDrag(Point translation) {
  auto s = draggedScrollView().lock();
  if (!s || !s->isTracking()) return false;
  s->dragTo(translation);
  return true;
}

bool Interaction::endDrag(Point velocity, double decelerationSeconds) {
  auto s = draggedScrollView().lock();
  // Forgotten before the checks, so the drag is over whatever they find, and a second endDrag
  // returns false.
  draggedScrollView().reset();
  if (!s || !s->isTracking()) return false;
  s->endDragging(velocity, decelerationSeconds);
  return true;
}

namespace {
// The pointer of pointerDown/Move/Up: the window host's router, and where the pointer went down.
struct Pointer {
  TouchRouter router;
  // `at` follows the latest move, and pointerUp releases there.
  Point down, at;
};
Pointer& pointer() {
  static Pointer shared;
  return shared;
}
}  // namespace

bool Interaction::pointerDown(const std::shared_ptr<View>& view) {
  const Hit hit = hitView(view);
  if (!hit.view) return false;
  auto& p = pointer();
  p.down = p.at = hit.point;
  p.router.began(hit.window, hit.point);
  return p.router.isTracking();
}

bool Interaction::pointerMove(Point translation) {
  auto& p = pointer();
  if (!p.router.isTracking()) return false;
  // Measured from where the pointer went down, not from the last move: moves of 10 and then 30 end
  // 30 away, not 40.
  p.at = p.down + translation;
  p.router.moved(p.at);
  return true;
}

bool Interaction::pointerUp() {
  auto& p = pointer();
  if (!p.router.isTracking()) return false;
  p.router.ended(p.at);
  return true;
}

bool Interaction::wheel(const std::shared_ptr<View>& view, Point delta, unsigned modifiers) {
  const Hit hit = hitView(view);
  if (!hit.view) return false;
  // Shift swaps the axes, so a wheel turn of (0, 30) scrolls by (30, 0).
  if (modifiers & KeyModifier::Shift) delta = {delta.y, delta.x};
  pointer().router.scroll(hit.window, hit.point, delta);
  return true;
}

// These three go to the application's keyboard, while typeKeys and pressKey go through its key
// focus.
bool Interaction::type(const std::string& text) { return Application::shared().keyboard().type(text); }
bool Interaction::deleteBackward(int times) { return Application::shared().keyboard().deleteBackward(times); }
bool Interaction::pressReturn() { return Application::shared().keyboard().pressReturn(); }

bool Interaction::pressEscape() { return pressKey(Key::Escape); }

std::shared_ptr<ViewController> Interaction::topViewController() {
  auto window = keyWindow();
  if (!window) return nullptr;
  return window->topPresentedViewController();
}

// Looks at the topmost controller only, so an alert with another controller presented over it is
// not found.
std::shared_ptr<AlertController> Interaction::visibleAlert() {
  return std::dynamic_pointer_cast<AlertController>(topViewController());
}

bool Interaction::chooseAlertAction(std::size_t index) {
  auto alert = visibleAlert();
  return alert && alert->chooseAction(index);
}

bool Interaction::chooseAlertAction(const std::string& title) {
  auto alert = visibleAlert();
  return alert && alert->chooseAction(title);
}

// Triggers the item itself without a hit test, so it need not be visible or uncovered.
bool Interaction::tapBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
  if (!item || !item->isEnabled()) return false;
  item->tap();
  return true;
}

// Asks the popover's presentation directly, where tapOutside() sends a real tap to a point.
bool Interaction::tapOutsidePopover() {
  auto top = topViewController();
  if (!top) return false;
  auto pop = std::dynamic_pointer_cast<PopoverPresentationController>(top->presentationController());
  return pop && pop->tapOutside();
}

bool Interaction::tapOutside() {
  auto window = keyWindow();
  if (!window) return false;
  window->layoutIfNeeded();
  // What is in front: the top presentation's container and view, else a view laid over the root.
  std::vector<std::shared_ptr<View>> front;
  auto top = window->topPresentedViewController();
  if (top && top != window->rootViewController()) {
    auto pc = top->presentationController();
    if (pc && pc->containerView()) front.push_back(pc->containerView());
    // A view over the whole window with the screen behind in sight is a backdrop (an alert's).
    const bool over = pc && (pc->presentationStyle() == ModalPresentationStyle::OverFullScreen ||
                             pc->presentationStyle() == ModalPresentationStyle::OverCurrentContext);
    if (over && top->isViewLoaded()) front.push_back(top->view());
  } else if (!window->subviews().empty()) {
    // The last subview lies in front. If it is the root controller's own view, nothing covers the
    // screen and there is no outside to tap.
    auto layer = window->subviews().back();
    auto root = window->rootViewController();
    if (!root || !root->isViewLoaded() || layer != root->view()) front.push_back(layer);
  }
  if (front.empty()) return false;
  const Rect b = window->bounds();
  const Point corners[] = {{b.minX() + 4, b.minY() + 4}, {b.maxX() - 4, b.minY() + 4},
                           {b.minX() + 4, b.maxY() - 4}, {b.maxX() - 4, b.maxY() - 4}};
  for (const Point p : corners) {
    const Hit hit = hitAt(p, window);
    // The hit must be the front view itself, not a descendant, so a corner covered by the
    // presented content is passed over. The first corner that qualifies gets the tap, four points
    // in from the edges: (4, 4), then (316, 4) in a window 320 wide.
    if (hit.view && std::find(front.begin(), front.end(), hit.view) != front.end()) return deliverTap(hit);
  }
  return false;
}

std::shared_ptr<View> Interaction::find(const std::string& key) {
  auto window = keyWindow();
  if (!window) return nullptr;
  // Layout runs first, so the search sees the views as they stand after any pending changes.
  window->layoutIfNeeded();
  return window->findByAccessibility(key);
}

void Interaction::layout() {
  if (auto window = keyWindow()) window->layoutIfNeeded();
}

}  // namespace ui
