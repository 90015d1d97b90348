#include "platform/ui/KeyFocus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <typeinfo>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SegmentedSliderSwitch.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Letters typed within this time make one prefix ("un" for United States).
constexpr double kTypeAheadPause = 1.0;
// Enough steps to walk a long list row by row without ever looping for good.
constexpr int kScrollSteps = 400;
// Controls remembered to come back to when what covered them goes.
constexpr std::size_t kHistory = 16;
// How far below (or above) a field its list of suggestions may start.
constexpr double kSuggestionReach = 200;

bool shows(const View& v) { return !v.isHidden() && v.alpha() > 0.01; }

bool inKeyWindow(const std::shared_ptr<View>& v) {
  if (!v) return false;
  auto window = v->window();
  if (!window || window != Application::shared().keyWindow()) return false;
  for (auto p = v; p; p = p->superview()) {
    if (!shows(*p) || !p->isUserInteractionEnabled()) return false;
  }
  return true;
}

std::shared_ptr<ScrollView> scrollAncestor(const std::shared_ptr<View>& v) {
  for (auto p = v ? v->superview() : nullptr; p; p = p->superview()) {
    if (auto s = std::dynamic_pointer_cast<ScrollView>(p)) return s;
  }
  return nullptr;
}

// The part of the view that shows in the window (clipped by every clipping ancestor), in the
// window's coordinates.
Rect visiblePart(const View& v, const Window& window) {
  Rect r = v.convertRectTo(v.bounds(), &window);
  for (auto p = v.superview(); p && p.get() != &window; p = p->superview()) {
    if (p->clipsToBounds()) r = r.intersection(p->convertRectTo(p->bounds(), &window));
    if (r.isEmpty()) return {};
  }
  return r.intersection(window.bounds());
}

bool hitsInside(Window& window, const View& v, Point p) {
  auto hit = window.hitTest(p);
  return hit && (hit.get() == &v || hit->isDescendantOf(&v));
}

// Children in reading order: rows from the top (a view joins a row when its middle lies within
// the row's first view), left to right within a row.
std::vector<std::shared_ptr<View>> readingOrder(const std::vector<std::shared_ptr<View>>& views) {
  std::vector<std::shared_ptr<View>> sorted = views;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    const Rect fa = a->frame(), fb = b->frame();
    if (fa.minY() != fb.minY()) return fa.minY() < fb.minY();
    return fa.minX() < fb.minX();
  });
  std::vector<std::shared_ptr<View>> out;
  std::size_t i = 0;
  while (i < sorted.size()) {
    const Rect first = sorted[i]->frame();
    std::size_t j = i + 1;
    while (j < sorted.size()) {
      const Rect f = sorted[j]->frame();
      if (f.midY() >= first.maxY() && first.height() > 0) break;
      ++j;
    }
    std::stable_sort(sorted.begin() + static_cast<std::ptrdiff_t>(i), sorted.begin() + static_cast<std::ptrdiff_t>(j),
                     [](const auto& a, const auto& b) { return a->frame().minX() < b->frame().minX(); });
    for (std::size_t k = i; k < j; ++k) out.push_back(sorted[k]);
    i = j;
  }
  return out;
}

// What is in front: the topmost child of the window that covers it (a screen, a presentation,
// a pop-up over everything) and whatever is drawn above it (a floating button, a banner).
std::vector<std::shared_ptr<View>> frontLayers(Window& window) {
  std::vector<std::shared_ptr<View>> children;
  for (const auto& c : window.subviews()) {
    if (shows(*c) && c->isUserInteractionEnabled()) children.push_back(c);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const auto& a, const auto& b) { return a->layer()->zPosition() < b->layer()->zPosition(); });
  std::size_t from = 0;
  const Rect all = window.bounds();
  for (std::size_t i = children.size(); i-- > 0;) {
    const Rect f = children[i]->frame();
    // A layer over the whole window that lets touches through (a floating button's layer) covers
    // nothing: what is under it stays in front.
    if (f.minX() <= all.minX() + 0.5 && f.minY() <= all.minY() + 0.5 && f.maxX() >= all.maxX() - 0.5 &&
        f.maxY() >= all.maxY() - 0.5 && hitsInside(window, *children[i], all.center())) {
      from = i;
      break;
    }
  }
  return {children.begin() + static_cast<std::ptrdiff_t>(from), children.end()};
}

bool isTextInput(const View& v) { return v.takesKeyInput(); }

void collect(const std::shared_ptr<View>& v, const View* anchor, std::vector<std::shared_ptr<View>>& out,
             std::optional<std::size_t>& anchorAt) {
  if (!shows(*v) || !v->isUserInteractionEnabled()) return;
  if (v.get() == anchor) anchorAt = out.size();
  // Parts inside a control count too: a field's list of suggestions hangs from the field.
  if (KeyFocus::isFocusable(*v)) out.push_back(v);
  for (const auto& child : readingOrder(v->subviews())) collect(child, anchor, out, anchorAt);
}

// Whether a person can reach the view now: a tap at its visible middle lands in it, or it lies
// in a list that can be reached and scrolled to it.
bool reachable(Window& window, const std::shared_ptr<View>& v) {
  const Rect part = visiblePart(*v, window);
  if (!part.isEmpty() && hitsInside(window, *v, part.center())) return true;
  auto list = scrollAncestor(v);
  if (!list) return false;
  const Rect listPart = visiblePart(*list, window);
  return !listPart.isEmpty() && hitsInside(window, *list, listPart.center());
}

struct Order {
  std::vector<std::shared_ptr<View>> views;
  std::optional<std::size_t> anchorAt;  // where the anchor stands (before the views after it)
};

Order orderIn(Window& window, const View* anchor) {
  window.layoutIfNeeded();
  Order all;
  for (const auto& layer : frontLayers(window)) collect(layer, anchor, all.views, all.anchorAt);
  Order out;
  for (std::size_t i = 0; i < all.views.size(); ++i) {
    if (all.anchorAt && *all.anchorAt == i && !out.anchorAt) out.anchorAt = out.views.size();
    if (reachable(window, all.views[i])) out.views.push_back(all.views[i]);
  }
  if (all.anchorAt && !out.anchorAt) out.anchorAt = out.views.size();
  return out;
}

bool inFront(Window& window, const std::shared_ptr<View>& v) {
  for (const auto& layer : frontLayers(window)) {
    if (v == layer || v->isDescendantOf(layer.get())) return true;
  }
  return false;
}

// A scroll made by the keys is over at once: a paged list rests on a page, and its delegate
// hears that the scroll ended, as after a swipe, so what follows the list follows it here too.
void endKeyScroll(const std::shared_ptr<ScrollView>& s, const Point& before) {
  if (s->isPagingEnabled()) {
    const Size page = s->bounds().size;
    Point at = s->contentOffset();
    // On to the next page the way it moved.
    auto snap = [](double to, double from, double size) {
      if (size <= 0) return to;
      const double pages = to / size;
      return (to > from + 0.5 ? std::ceil(pages - 1e-6) : to < from - 0.5 ? std::floor(pages + 1e-6) : std::round(pages)) * size;
    };
    at.x = snap(at.x, before.x, page.width);
    at.y = snap(at.y, before.y, page.height);
    const Point lo = s->minimumContentOffset(), hi = s->maximumContentOffset();
    at.x = std::clamp(at.x, lo.x, std::max(lo.x, hi.x));
    at.y = std::clamp(at.y, lo.y, std::max(lo.y, hi.y));
    if (!(at == s->contentOffset())) {
      s->setContentOffset(at, false);
      s->layoutIfNeeded();
    }
  }
  if (s->contentOffset() == before) return;
  if (auto delegate = s->delegate()) delegate->scrollViewDidEndScrollingAnimation(*s);
}

void revealInLists(const std::shared_ptr<View>& v) {
  for (auto list = scrollAncestor(v); list; list = scrollAncestor(list)) {
    const Point before = list->contentOffset();
    // A control of a row shows with its whole row when the row fits (a card's button brings in
    // the card, so a row that rests on whole cards comes to rest on it).
    std::shared_ptr<View> shown = v;
    for (auto p = v; p && p != list; p = p->superview()) {
      if (p->superview() == list) {
        if (p->bounds().width() <= list->bounds().width() && p->bounds().height() <= list->bounds().height()) shown = p;
        break;
      }
    }
    list->scrollRectToVisible(shown->convertRectTo(shown->bounds(), list.get()), false);
    list->layoutIfNeeded();
    endKeyScroll(list, before);
  }
}

bool canScroll(const ScrollView& s, bool vertical, bool forward) {
  if (!s.isScrollEnabled()) return false;
  const Point o = s.contentOffset();
  if (vertical) return forward ? o.y < s.maximumContentOffset().y - 0.5 : o.y > s.minimumContentOffset().y + 0.5;
  return forward ? o.x < s.maximumContentOffset().x - 0.5 : o.x > s.minimumContentOffset().x + 0.5;
}

bool scrollsAcross(const ScrollView& s) {
  return s.contentSize().width > s.bounds().width() + 0.5 && s.contentSize().height <= s.bounds().height() + 0.5;
}

// Scrolls a list by about one of its rows (`step` points) in a direction; answers whether it moved.
bool scrollStep(const std::shared_ptr<ScrollView>& s, bool vertical, bool forward, double step) {
  if (!canScroll(*s, vertical, forward)) return false;
  const Point before = s->contentOffset();
  Point to = before;
  const double amount = std::max(step, 20.0) * (forward ? 1 : -1);
  if (vertical) to.y += amount;
  else to.x += amount;
  const Point lo = s->minimumContentOffset(), hi = s->maximumContentOffset();
  to.x = std::clamp(to.x, lo.x, std::max(lo.x, hi.x));
  to.y = std::clamp(to.y, lo.y, std::max(lo.y, hi.y));
  s->setContentOffset(to, false);
  s->layoutIfNeeded();
  endKeyScroll(s, before);
  return !(s->contentOffset() == before);
}

// Where Tab enters a strip or a paged list: its first view in sight (its last, backwards).
std::shared_ptr<View> firstShownIn(Window& window, const std::vector<std::shared_ptr<View>>& order,
                                   const ScrollView& list, bool backwards) {
  if (!list.isPagingEnabled() && !scrollsAcross(list)) return nullptr;
  const Rect shown = visiblePart(list, window);
  std::shared_ptr<View> pick;
  for (const auto& v : order) {
    if (!v->isDescendantOf(&list)) continue;
    const Rect part = visiblePart(*v, window).intersection(shown);
    if (part.width() < 1 || part.height() < 1) continue;
    if (!pick || backwards) pick = v;
    if (!backwards) break;
  }
  return pick;
}

// Left or Right at the end of a grid's row (days of a month in rows of weeks) goes on to the
// next item as reading does: the next row's first, or the next page's first day. Null when the
// focused view is no cell of a grid in sight, or has a neighbour that way in its row.
std::shared_ptr<View> pastRowEnd(const std::shared_ptr<View>& current, bool forward) {
  auto cell = std::dynamic_pointer_cast<CollectionViewCell>(current);
  auto grid = cell ? std::dynamic_pointer_cast<CollectionView>(cell->superview()) : nullptr;
  if (!grid) return nullptr;
  const auto path = grid->indexPathForCell(cell.get());
  if (!path) return nullptr;
  const Rect from = cell->frame();
  const Rect shown = grid->bounds();
  // A grid has cells beside one another, though not always in this row (a month's last day
  // alone in its week); a list has one column.
  bool columns = false;
  for (const auto& other : grid->visibleCells()) {
    if (other == cell || !shows(*other)) continue;
    const Rect r = other->frame();
    const Rect part = r.intersection(shown);
    if (part.width() < 1) continue;
    if (r.minX() >= from.maxX() - 0.5 || r.maxX() <= from.minX() + 0.5) columns = true;
    if (r.midY() < from.minY() || r.midY() > from.maxY()) continue;
    if (forward ? r.minX() >= from.maxX() - 0.5 : r.maxX() <= from.minX() + 0.5) return nullptr;
  }
  if (!columns) return nullptr;  // one item a row: a list, not a grid
  std::optional<IndexPath> target;
  if (forward) {
    if (path->item() + 1 < grid->numberOfItems(path->section)) {
      target = IndexPath::forItem(path->item() + 1, path->section);
    } else {
      for (int s = path->section + 1; s < grid->numberOfSections() && !target; ++s) {
        if (grid->numberOfItems(s) > 0) target = IndexPath::forItem(0, s);
      }
    }
  } else if (path->item() > 0) {
    target = IndexPath::forItem(path->item() - 1, path->section);
  } else {
    for (int s = path->section - 1; s >= 0 && !target; --s) {
      if (const int n = grid->numberOfItems(s); n > 0) target = IndexPath::forItem(n - 1, s);
    }
  }
  if (!target) return nullptr;
  const auto place = grid->layoutAttributesForItem(*target);
  if (!place) return nullptr;
  // Out of sight (on the next page): the grid scrolls to it, a paged one turning its page.
  if (place->frame.intersection(shown).width() < place->frame.width() - 0.5) {
    const Point before = grid->contentOffset();
    grid->scrollRectToVisible(place->frame, false);
    grid->layoutIfNeeded();
    endKeyScroll(grid, before);
    grid->layoutIfNeeded();
  }
  auto next = grid->cellForItem(*target);
  return next && shows(*next) ? next : nullptr;
}

// The cell Home, End or a turned page lands on in a grid: among the cells wholly in sight, the
// first or the last; on a turned page the one in the place the focus had on the page before (a
// month's 14th, the next month's 14th; its last day when it has fewer).
std::shared_ptr<View> cellAfterMove(CollectionView& grid, std::optional<IndexPath> from, bool last, bool paged) {
  std::vector<std::pair<IndexPath, std::shared_ptr<CollectionViewCell>>> shown;
  const Rect bounds = grid.bounds();
  for (const auto& cell : grid.visibleCells()) {
    if (!shows(*cell) || !KeyFocus::isFocusable(*cell)) continue;
    const Rect f = cell->frame(), part = f.intersection(bounds);
    if (part.width() < f.width() - 0.5 || part.height() < f.height() - 0.5) continue;
    if (auto path = grid.indexPathForCell(cell.get())) shown.emplace_back(*path, cell);
  }
  if (shown.empty()) return nullptr;
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (paged && from) {
    std::shared_ptr<View> same;
    for (const auto& [path, cell] : shown) {
      if (path.item() <= from->item()) same = cell;
    }
    if (same) return same;
  }
  return last ? shown.back().second : shown.front().second;
}

std::string lowered(const std::string& s) {
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trimmedStart(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\n");
  return first == std::string::npos ? std::string() : s.substr(first);
}

}  // namespace

bool KeyFocus::isFocusable(const View& v) {
  if (isTextInput(v)) return v.canBecomeFirstResponder();
  // Pull-to-refresh lies above the list's content, out of sight, and answers a pull, not a
  // press: a stop there would show no ring and do nothing.
  if (dynamic_cast<const RefreshControl*>(&v)) return false;
  if (const auto* control = dynamic_cast<const Control*>(&v)) return control->isEnabled();
  if (dynamic_cast<const TableViewCell*>(&v)) {
    const auto* table = dynamic_cast<const TableView*>(v.superview().get());
    return table && table->allowsSelection();
  }
  if (dynamic_cast<const CollectionViewCell*>(&v)) {
    const auto* grid = dynamic_cast<const CollectionView*>(v.superview().get());
    return grid && grid->allowsSelection();
  }
  for (const auto& g : v.gestureRecognizers()) {
    if (g->isEnabled() && g->kind() == GestureKind::Tap) return true;
  }
  return false;
}

std::string KeyFocus::spokenText(const View& v) {
  if (!v.accessibilityLabel().empty()) return v.accessibilityLabel();
  if (const auto* button = dynamic_cast<const Button*>(&v)) {
    if (auto title = button->currentTitle(); title && !title->empty()) return *title;
  }
  if (const auto* label = dynamic_cast<const Label*>(&v)) {
    if (!label->text().empty()) return label->text();
  }
  if (const auto* field = dynamic_cast<const TextField*>(&v)) return field->placeholder();
  if (const auto* segments = dynamic_cast<const SegmentedControl*>(&v)) {
    const int selected = segments->selectedSegmentIndex();
    if (selected < 0 || selected >= segments->numberOfSegments()) return {};
    const auto label = segments->segmentAccessibilityLabel(selected);
    return label.empty() ? segments->titleForSegment(selected) : label;
  }
  if (isTextInput(v)) return {};
  for (const auto& child : readingOrder(v.subviews())) {
    if (!shows(*child)) continue;
    if (auto text = spokenText(*child); !text.empty()) return text;
  }
  return {};
}

std::shared_ptr<Responder> KeyFocus::editingResponder() const {
  auto responder = Application::shared().firstResponder();
  if (!responder || !responder->takesKeyInput()) return nullptr;
  auto view = std::dynamic_pointer_cast<View>(responder);
  if (!view) {
    // A screen that edits its own parts.
    if (auto screen = std::dynamic_pointer_cast<ViewController>(responder); screen && screen->isViewLoaded()) {
      view = screen->view();
    }
  }
  auto window = view ? view->window() : nullptr;
  if (window && !inFront(*window, view)) return nullptr;
  return responder;
}

std::shared_ptr<View> KeyFocus::focusedView() const {
  if (auto responder = std::dynamic_pointer_cast<View>(Application::shared().firstResponder());
      responder && responder->takesKeyInput()) {
    return responder;
  }
  auto v = focused_.lock();
  return inKeyWindow(v) ? v : nullptr;
}

bool KeyFocus::showsRing(const View& view) const {
  if (!ringShown_) return false;
  auto v = focused_.lock();
  // A field being edited shows its caret instead; one the focus rests on without editing (a
  // field whose press opens a list) has the ring as any control.
  return v.get() == &view && !(view.takesKeyInput() && view.isFirstResponder());
}

double KeyFocus::ringOutset(const View& view) {
  if (!dynamic_cast<const Control*>(&view)) return 0;
  // Around a control, unless what holds it would cut that ring off (a tab that fills its bar, a
  // button at the window's edge): then inside it, where it shows whole.
  constexpr double kOut = 5;
  const Rect around = view.bounds().insetBy(-kOut, -kOut);
  for (auto p = view.superview(); p; p = p->superview()) {
    if (!p->clipsToBounds() && p->superview()) continue;
    if (!p->bounds().contains(view.convertRectTo(around, p.get()))) return 0;
  }
  return kOut;
}

void KeyFocus::drawRing(GraphicsContext& context, const View& view) const {
  const Color color = Appearance::shared().focusRingColor.value_or(view.tintColor());
  const double out = ringOutset(view);
  const Rect b = Rect(0, 0, view.bounds().width(), view.bounds().height()).insetBy(-out, -out);
  const double corner = view.layer()->cornerRadius();
  const double radius = std::min(corner > 0 ? corner + out : 0.0, std::min(b.width(), b.height()) / 2);
  // Two lines in the palette's colour with a white one between them: it shows on the colour
  // too, and on a control whose own border is that colour (a round accept button).
  // Bands from the outside in (each stroked inside its rectangle): 2 points of colour, 1 of
  // white, 2 of colour.
  context.strokeRoundedRect(b, radius, 2, color);
  context.strokeRoundedRect(b.insetBy(2, 2), std::max(0.0, radius - 2), 1, Color::white());
  context.strokeRoundedRect(b.insetBy(3, 3), std::max(0.0, radius - 3), 2, color);
}

std::shared_ptr<View> KeyFocus::currentInFront() const {
  auto window = Application::shared().keyWindow();
  auto current = focusedView();
  return window && current && inFront(*window, current) ? current : nullptr;
}

std::shared_ptr<View> KeyFocus::returnPoint() const {
  auto window = Application::shared().keyWindow();
  if (!window) return nullptr;
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    auto v = it->lock();
    if (inKeyWindow(v) && inFront(*window, v)) return v;
  }
  return nullptr;
}

void KeyFocus::setFocused(const std::shared_ptr<View>& view) {
  auto old = focused_.lock();
  // Kept so that the focus comes back to the control that opened a pop-over or a sheet.
  if (old && old != view) {
    history_.push_back(old);
    if (history_.size() > kHistory) history_.erase(history_.begin());
  }
  focused_ = view;
  ringShown_ = view != nullptr;
  if (old) old->setNeedsDisplay();
  if (!view) return;
  responderFollowsFocus(view);
  revealInLists(view);
  view->setNeedsDisplay();
}

void KeyFocus::responderFollowsFocus(const std::shared_ptr<View>& view) {
  if (isTextInput(*view) && !view->isFirstResponder()) view->becomeFirstResponder();
  if (view->isFirstResponder()) return;
  // A field that refuses the typing (its press opens a list) has the ring, and no other field
  // keeps the caret behind it.
  if (auto responder = Application::shared().firstResponder(); responder && responder->takesKeyInput()) {
    responder->resignFirstResponder();
  }
}

std::shared_ptr<View> KeyFocus::editingView() const {
  auto responder = editingResponder();
  auto field = std::dynamic_pointer_cast<View>(responder);
  if (auto stepping = std::dynamic_pointer_cast<FocusStepping>(responder)) {
    if (auto part = stepping->focusedPart()) field = part;
  }
  return field;
}

void KeyFocus::responderChanged() {
  // The keys went to a field in front (Return handing on to the next field, an alert's field):
  // the ring goes with them. One behind what is in front waits until that closes.
  noteEditing();
}

void KeyFocus::frontClosed() {
  auto window = Application::shared().keyWindow();
  if (!window || !ringShown_) {
    // Without the keyboard's ring the caret alone shows where the keys go.
    noteEditing();
    return;
  }
  auto focus = focused_.lock();
  if (!focus || !inKeyWindow(focus)) {
    // The focus was in what closed: back to the control that opened it.
    if (auto back = returnPoint()) setFocused(back);
    return;
  }
  // Still covered by something else: that decides when it closes.
  if (!inFront(*window, focus)) return;
  if (editingView() == focus) return;
  // Uncovered: the ring stays where it was, and the caret with it (a screen below may have given
  // the keys to a field of its own while it was covered).
  responderFollowsFocus(focus);
  focus->setNeedsDisplay();
}

bool KeyFocus::focus(const std::shared_ptr<View>& view) {
  if (!view || !isFocusable(*view) || !inKeyWindow(view)) return false;
  setFocused(view);
  return true;
}

void KeyFocus::replaceFocused(const View& old, const std::shared_ptr<View>& replacement) {
  auto was = focused_.lock();
  if (!was || (was.get() != &old && !was->isDescendantOf(&old))) return;
  focused_ = replacement;
  // A cell taken again for another row keeps no ring.
  was->setNeedsDisplay();
  if (replacement) replacement->setNeedsDisplay();
  else ringShown_ = false;
}

void KeyFocus::pointerUsed() {
  if (!ringShown_) return;
  ringShown_ = false;
  if (auto old = focused_.lock()) old->setNeedsDisplay();
  focused_.reset();
}

std::vector<std::shared_ptr<View>> KeyFocus::focusOrder() const {
  auto window = Application::shared().keyWindow();
  if (!window) return {};
  return orderIn(*window, nullptr).views;
}

std::shared_ptr<ScrollView> KeyFocus::listOf(const std::shared_ptr<View>& view) const {
  if (view) {
    for (auto s = scrollAncestor(view); s; s = scrollAncestor(s)) {
      if (s->contentSize().height > s->bounds().height() + 0.5 || s->contentSize().width > s->bounds().width() + 0.5 ||
          dynamic_cast<TableView*>(s.get()) || dynamic_cast<CollectionView*>(s.get())) {
        return s;
      }
    }
    return nullptr;
  }
  for (const auto& v : focusOrder()) {
    if (dynamic_cast<TableViewCell*>(v.get()) || dynamic_cast<CollectionViewCell*>(v.get())) return scrollAncestor(v);
  }
  return nullptr;
}

bool KeyFocus::moveFocus(bool backwards) {
  auto& app = Application::shared();
  auto window = app.keyWindow();
  if (!window) return false;
  auto responder = editingResponder();
  std::shared_ptr<View> anchor;
  if (auto stepping = std::dynamic_pointer_cast<FocusStepping>(responder)) {
    if (stepping->focusNext(backwards)) {
      // The ring goes with the keys to the part that takes them now.
      ringShown_ = true;
      noteEditing();
      return true;
    }
    anchor = stepping->focusedPart();
  }
  // Where the focus stands: the field being edited (or the screen that edits its own parts),
  // else the control focused last.
  if (!anchor && responder) {
    anchor = std::dynamic_pointer_cast<View>(responder);
    if (!anchor) {
      if (auto screen = std::dynamic_pointer_cast<ViewController>(responder); screen && screen->isViewLoaded()) {
        anchor = screen->view();
      }
    }
  }
  if (!anchor) anchor = focusedView();
  if (anchor && !inFront(*window, anchor)) anchor.reset();
  if (!anchor) anchor = returnPoint();
  for (int step = 0; step < kScrollSteps; ++step) {
    const Order order = orderIn(*window, anchor.get());
    if (order.views.empty()) return false;
    const auto& views = order.views;
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < views.size(); ++i) {
      if (views[i] == anchor) at = i;
    }
    std::size_t next;
    if (at) {
      next = backwards ? (*at + views.size() - 1) % views.size() : (*at + 1) % views.size();
    } else if (order.anchorAt) {
      // The anchor is no stop itself (a screen that edits its parts): the next stop after it.
      next = backwards ? (*order.anchorAt + views.size() - 1) % views.size() : *order.anchorAt % views.size();
    } else {
      next = backwards ? views.size() - 1 : 0;
    }
    // Entering a list from outside: a strip or a paged list (days, months) where it shows, as
    // scrolling it to its start would change what it shows; any other at its first row (its
    // last, backwards), wherever it was scrolled to.
    if (auto list = listOf(views[next]); list && !(anchor && anchor->isDescendantOf(list.get()))) {
      if (auto shown = firstShownIn(*window, views, *list, backwards)) {
        setFocused(shown);
        return true;
      }
      const Point edge = backwards ? list->maximumContentOffset() : list->minimumContentOffset();
      const Point lo = list->minimumContentOffset();
      const Point to{std::max(lo.x, edge.x), std::max(lo.y, edge.y)};
      if (!(list->contentOffset() == to)) {
        list->setContentOffset(to, false);
        list->layoutIfNeeded();
        // The rows at that end may take no press (a day without bookings): on a screenful at a
        // time to the first that does. The row found before is out of sight now, its cell
        // perhaps another row's.
        for (int page = 0; page < kScrollSteps; ++page) {
          const Order again = orderIn(*window, anchor.get());
          std::shared_ptr<View> pick;
          for (const auto& v : again.views) {
            if (!v->isDescendantOf(list.get())) continue;
            if (!pick || backwards) pick = v;
            if (!backwards) break;
          }
          if (pick) {
            setFocused(pick);
            return true;
          }
          if (!scrollStep(list, true, !backwards, list->bounds().height())) break;
        }
      }
    }
    // Leaving a list that has more rows beyond what is laid out: scroll to them first. A strip
    // or a paged list is left at the end of what it shows (the arrows and page keys scroll it).
    if (auto list = at ? listOf(anchor) : nullptr;
        list && !list->isPagingEnabled() && !scrollsAcross(*list) && !views[next]->isDescendantOf(list.get())) {
      const Rect r = anchor->convertRectTo(anchor->bounds(), list.get());
      if (scrollStep(list, true, !backwards, r.height())) continue;
    }
    setFocused(views[next]);
    return true;
  }
  return false;
}

bool KeyFocus::moveInDirection(Key key) {
  auto window = Application::shared().keyWindow();
  if (!window) return false;
  auto current = currentInFront();
  if (!current) return moveFocus(key == Key::Up || key == Key::Left);
  const bool vertical = key == Key::Up || key == Key::Down;
  const bool forward = key == Key::Down || key == Key::Right;
  if (!vertical) {
    if (auto next = pastRowEnd(current, forward)) {
      setFocused(next);
      return true;
    }
  }
  auto list = listOf(current);
  for (int step = 0; step < kScrollSteps; ++step) {
    const Rect from = current->convertRectTo(current->bounds(), window.get());
    std::shared_ptr<View> best;
    double bestScore = 0;
    for (const auto& v : orderIn(*window, nullptr).views) {
      if (v == current || v->isDescendantOf(current.get()) || current->isDescendantOf(v.get())) continue;
      if (list && !v->isDescendantOf(list.get())) continue;
      const Rect r = v->convertRectTo(v->bounds(), window.get());
      const double along = vertical ? r.midY() - from.midY() : r.midX() - from.midX();
      const double across = vertical ? r.midX() - from.midX() : r.midY() - from.midY();
      // Ahead in the direction: past the focused view's middle and not overlapping it much.
      const double gap = vertical ? (forward ? r.minY() - from.midY() : from.midY() - r.maxY())
                                  : (forward ? r.minX() - from.midX() : from.midX() - r.maxX());
      if ((forward ? along <= 0.5 : along >= -0.5) || gap < -1) continue;
      const double score = std::abs(along) + 2 * std::abs(across);
      if (!best || score < bestScore) {
        best = v;
        bestScore = score;
      }
    }
    if (best) {
      setFocused(best);
      return true;
    }
    if (!list) return false;
    const bool listVertical = !scrollsAcross(*list);
    if (listVertical != vertical) return false;
    const Rect r = current->convertRectTo(current->bounds(), list.get());
    if (!scrollStep(list, vertical, forward, vertical ? r.height() : r.width())) return false;
    if (!current->window()) return false;
  }
  return false;
}

bool KeyFocus::moveToEnd(bool last, bool onePage) {
  auto window = Application::shared().keyWindow();
  if (!window) return false;
  const auto current = currentInFront();
  auto list = listOf(current);
  if (!list) return false;
  const Point before = list->contentOffset();
  // A paged list (a month grid) turns one page; any other goes to its end.
  const bool paged = onePage && list->isPagingEnabled();
  auto grid = std::dynamic_pointer_cast<CollectionView>(list);
  auto currentCell = std::dynamic_pointer_cast<CollectionViewCell>(current);
  const auto from = grid && currentCell && currentCell->superview() == grid ? grid->indexPathForCell(currentCell.get())
                                                                            : std::nullopt;
  Point to = last ? list->maximumContentOffset() : list->minimumContentOffset();
  if (paged) {
    to = before;
    const double sign = last ? 1 : -1;
    if (scrollsAcross(*list)) to.x += sign * list->bounds().width();
    else to.y += sign * list->bounds().height();
  }
  const Point lo = list->minimumContentOffset(), hi = list->maximumContentOffset();
  to.x = std::clamp(to.x, lo.x, std::max(lo.x, hi.x));
  to.y = std::clamp(to.y, lo.y, std::max(lo.y, hi.y));
  list->setContentOffset(to, false);
  list->layoutIfNeeded();
  endKeyScroll(list, before);
  const bool takeLast = last && !paged;
  // A grid's cells in sight, whatever covers them for now (a month loading under its spinner).
  std::shared_ptr<View> pick = grid ? cellAfterMove(*grid, from, takeLast, paged) : nullptr;
  for (const auto& v : pick ? std::vector<std::shared_ptr<View>>{} : orderIn(*window, nullptr).views) {
    if (!v->isDescendantOf(list.get())) continue;
    // On a turned page the focus stays on the same kind of thing (a day, not the page's header).
    if (paged && current) {
      const View& candidate = *v;
      const View& focused = *current;
      if (typeid(candidate) != typeid(focused)) continue;
    }
    if (!pick || takeLast) pick = v;
    if (!takeLast) break;
  }
  if (!pick) return !(list->contentOffset() == before);
  setFocused(pick);
  return true;
}

bool KeyFocus::changeValue(const std::shared_ptr<View>& view, int step) {
  if (auto segments = std::dynamic_pointer_cast<SegmentedControl>(view)) {
    const int n = segments->numberOfSegments();
    const int next = segments->selectedSegmentIndex() + step;
    if (n == 0 || next < 0 || next >= n) return true;
    segments->tapSegment(next);
    return true;
  }
  if (auto slider = std::dynamic_pointer_cast<SegmentedSliderSwitch>(view)) {
    const int next = slider->selectedIndex() + step;
    if (next < 0 || next >= static_cast<int>(slider->titles().size())) return true;
    slider->selectIndex(next, true);
    return true;
  }
  if (auto pages = std::dynamic_pointer_cast<PageControl>(view)) {
    const int next = pages->currentPage() + step;
    if (next < 0 || next >= pages->numberOfPages()) return true;
    pages->setCurrentPage(next);
    pages->sendActionsForControlEvents(ControlEvent::ValueChanged);
    return true;
  }
  return false;
}

bool KeyFocus::activate(const std::shared_ptr<View>& view) {
  if (!view) return false;
  if (dynamic_cast<SegmentedControl*>(view.get()) || dynamic_cast<SegmentedSliderSwitch*>(view.get()) ||
      dynamic_cast<PageControl*>(view.get())) {
    return false;  // arrows choose; the chosen segment is already in effect
  }
  if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view)) {
    if (auto table = std::dynamic_pointer_cast<TableView>(cell->superview())) {
      if (auto path = table->indexPathForCell(cell.get())) {
        table->tapRow(*path);
        return true;
      }
    }
  }
  if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view)) {
    if (auto grid = std::dynamic_pointer_cast<CollectionView>(cell->superview())) {
      if (auto path = grid->indexPathForCell(cell.get())) {
        grid->tapItem(*path);
        return true;
      }
    }
  }
  if (auto control = std::dynamic_pointer_cast<Control>(view)) {
    if (!control->isEnabled()) return false;
    // A key press is no touch: the control's own actions, not the recognisers of the views
    // around it (a pop-up's tap outside its box would take a touch for itself).
    if (control->takesKeyInput()) return control->becomeFirstResponder() || Interaction::tap(control);
    if (auto toggle = std::dynamic_pointer_cast<Switch>(control)) {
      toggle->setOn(!toggle->isOn(), true);
      toggle->sendActionsForControlEvents(ControlEvent::ValueChanged);
      return true;
    }
    control->sendActionsForControlEvents(ControlEvent::TouchDown);
    control->sendActionsForControlEvents(ControlEvent::TouchUpInside | ControlEvent::PrimaryActionTriggered);
    return true;
  }
  // A view that takes a tap itself: its own recogniser, not whatever lies at its middle.
  if (auto window = view->window()) {
    const Point middle = view->convertPointTo(view->bounds().center(), window.get());
    for (const auto& g : view->gestureRecognizers()) {
      if (!g->isEnabled() || g->kind() != GestureKind::Tap) continue;
      if (auto d = g->delegate(); d && !d->gestureRecognizerShouldBegin(*g)) continue;
      g->drive(GestureState::Ended, middle);
      return true;
    }
  }
  return Interaction::tap(view);
}

bool KeyFocus::pressReturnKey() {
  auto window = Application::shared().keyWindow();
  if (!window) return false;
  if (auto current = currentInFront(); current && activate(current)) return true;
  // The default button of what is in front.
  for (const auto& v : orderIn(*window, nullptr).views) {
    if (auto control = std::dynamic_pointer_cast<Control>(v); control && control->keyEquivalent() == Key::Return) {
      return activate(control);
    }
  }
  return false;
}

bool KeyFocus::pressEscapeKey() {
  auto window = Application::shared().keyWindow();
  if (!window) return false;
  // What is on top answers first (a banner that came over an open pop-up goes before it); within
  // one layer, the first in reading order.
  const auto views = orderIn(*window, nullptr).views;
  const auto layers = frontLayers(*window);
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    for (const auto& v : views) {
      if (v != *layer && !v->isDescendantOf(layer->get())) continue;
      if (auto control = std::dynamic_pointer_cast<Control>(v); control && control->keyEquivalent() == Key::Escape) {
        return activate(control);
      }
    }
  }
  // Else what the window does: the screen on top first, then what is presented closes.
  return window->pressEscape();
}

bool KeyFocus::jumpTo(const std::string& prefix) {
  auto window = Application::shared().keyWindow();
  if (!window || prefix.empty()) return false;
  auto current = currentInFront();
  auto list = listOf(current);
  if (!list) return false;
  const std::string wanted = lowered(prefix);
  // One letter again goes on to the next row with it; a longer prefix may stay where it is.
  const bool repeat = wanted.size() == 1;
  auto matches = [&](const std::shared_ptr<View>& v) {
    return lowered(trimmedStart(spokenText(*v))).rfind(wanted, 0) == 0;
  };
  auto rowsShown = [&] {
    std::vector<std::shared_ptr<View>> rows;
    for (const auto& v : orderIn(*window, nullptr).views) {
      if (v->isDescendantOf(list.get())) rows.push_back(v);
    }
    return rows;
  };
  const bool vertical = !scrollsAcross(*list);
  const Point start = list->contentOffset();
  // From the focused row on, then from the list's start.
  bool passed = current == nullptr || !current->isDescendantOf(list.get());
  for (int round = 0; round < 2; ++round) {
    for (int step = 0; step < kScrollSteps; ++step) {
      for (const auto& v : rowsShown()) {
        if (!passed) {
          if (v == current) {
            passed = true;
            if (!repeat && matches(v)) return true;
          }
          continue;
        }
        if (v != current && matches(v)) {
          setFocused(v);
          return true;
        }
      }
      const double page = vertical ? list->bounds().height() : list->bounds().width();
      if (!scrollStep(list, vertical, true, page * 0.8)) break;
    }
    list->setContentOffset(list->minimumContentOffset(), false);
    list->layoutIfNeeded();
    passed = true;
  }
  list->setContentOffset(start, false);
  list->layoutIfNeeded();
  return false;
}

bool KeyFocus::typeText(const std::string& text) {
  noteEditing();
  auto& app = Application::shared();
  if (editingResponder()) return app.keyboard().type(text);
  // A box that stands for a field: typing on it starts editing there, as typing into a field.
  if (auto current = currentInFront(); current && current->isTextEntry() && !text.empty() && activate(current)) {
    noteEditing();
    return editingResponder() && app.keyboard().type(text);
  }
  if (text.empty() || (text.find_first_not_of(' ') == std::string::npos && typed_.empty())) return false;
  const double now = foundation::RunLoop::main().uptime();
  if (typedAt_ < 0 || now - typedAt_ > kTypeAheadPause) typed_.clear();
  typedAt_ = now;
  // The same letter typed again steps through the rows with it.
  if (typed_.size() == 1 && lowered(text) == lowered(typed_)) return jumpTo(typed_);
  typed_ += text;
  return jumpTo(typed_);
}

void KeyFocus::noteEditing() {
  // The field being edited is where the keys go on from once it lets the keyboard go (a search
  // sent with Return, then Down into what it found). A screen that edits its own parts: the part
  // being edited, which has the ring while the keyboard is in use.
  auto field = editingView();
  if (!field || focused_.lock() == field) return;
  if (auto old = focused_.lock()) {
    history_.push_back(old);
    if (history_.size() > kHistory) history_.erase(history_.begin());
    old->setNeedsDisplay();
  }
  focused_ = field;
  field->setNeedsDisplay();
}

bool KeyFocus::pressKey(Key key, unsigned modifiers) {
  auto& app = Application::shared();
  // A list reloaded since the last pass has its rows (and the focus its row) before a key moves.
  if (auto window = app.keyWindow()) window->layoutIfNeeded();
  noteEditing();
  const bool shift = modifiers & KeyModifier::Shift;
  const bool repeated = modifiers & KeyModifier::Repeat;
  if (key == Key::Tab) return moveFocus(shift);
  if (key == Key::Escape) return pressEscapeKey();
  auto responder = editingResponder();
  if (responder) {
    using Move = Responder::CaretMove;
    switch (key) {
      case Key::Return: {
        // A held Return goes on making lines in a text of several lines; in a field it would
        // send or check what was typed again.
        if (repeated && !dynamic_cast<TextView*>(responder.get())) return false;
        // Return may hand the keys on (the bill's amount to the tip): the focus follows.
        const bool pressed = app.keyboard().pressReturn();
        noteEditing();
        return pressed;
      }
      case Key::Space: return app.keyboard().type(" ");
      case Key::Backspace: return app.keyboard().deleteBackward();
      case Key::Delete: responder->deleteForward(); return true;
      case Key::Left: return responder->moveCaret(Move::Left, shift);
      case Key::Right: return responder->moveCaret(Move::Right, shift);
      case Key::Home: return responder->moveCaret(Move::LineStart, shift);
      case Key::End: return responder->moveCaret(Move::LineEnd, shift);
      case Key::Up:
      case Key::Down: {
        // A field of one line with a list beside it (suggestions): the arrow goes into the list.
        auto field = std::dynamic_pointer_cast<TextField>(responder);
        if (field && !shift) {
          auto window = app.keyWindow();
          const Rect from = window ? field->convertRectTo(field->bounds(), window.get()) : Rect();
          if (window) {
            std::shared_ptr<View> nearest;
            double distance = 0;
            for (const auto& v : orderIn(*window, nullptr).views) {
              if (!dynamic_cast<TableViewCell*>(v.get()) && !dynamic_cast<CollectionViewCell*>(v.get())) continue;
              const Rect r = v->convertRectTo(v->bounds(), window.get());
              if (key == Key::Down ? r.minY() < from.midY() : r.maxY() > from.midY()) continue;
              const double d = key == Key::Down ? r.minY() - from.maxY() : from.minY() - r.maxY();
              if (std::abs(d) > kSuggestionReach) continue;
              if (!nearest || std::abs(d) < distance) {
                nearest = v;
                distance = std::abs(d);
              }
            }
            if (nearest) {
              setFocused(nearest);
              return true;
            }
          }
        }
        return responder->moveCaret(key == Key::Up ? Move::Up : Move::Down, shift);
      }
      default: return false;
    }
  }
  switch (key) {
    case Key::Return:
      // A held key presses once: its repeats would send the control's action again.
      if (repeated) return false;
      return pressReturnKey();
    case Key::Space: {
      // A space within a name being typed over a list belongs to it ("united s").
      if (!typed_.empty() && foundation::RunLoop::main().uptime() - typedAt_ <= kTypeAheadPause) return typeText(" ");
      if (repeated) return false;
      auto current = currentInFront();
      return current && activate(current);
    }
    case Key::Left:
    case Key::Right:
      if (auto current = currentInFront(); current && changeValue(current, key == Key::Left ? -1 : 1)) return true;
      return moveInDirection(key);
    case Key::Up:
    case Key::Down: return moveInDirection(key);
    case Key::Home: return moveToEnd(false, false);
    case Key::PageUp: return moveToEnd(false, true);
    case Key::End: return moveToEnd(true, false);
    case Key::PageDown: return moveToEnd(true, true);
    default: return false;
  }
}

void KeyFocus::reset() {
  focused_.reset();
  history_.clear();
  ringShown_ = false;
  typed_.clear();
  typedAt_ = -1;
}

}  // namespace ui
