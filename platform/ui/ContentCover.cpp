/*
 * Keeps one process-wide list of views that float over content and works out how far they reach
 * over the bottom of a scroll view. Views are held weakly, and entries of dead ones are cleared
 * whenever a cover is added or removed. An overlap is computed afresh from the current layout on
 * each call, in window coordinates.
 */
#include "platform/ui/ContentCover.h"

#include <algorithm>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

struct RegisteredCover {
  // The weak pointer tells whether the view still lives; the raw key serves only for comparing
  // addresses in remove.
  std::weak_ptr<View> view;
  const View* key = nullptr;
  ContentCover::Area area;
};

std::vector<RegisteredCover>& registeredCovers() {
  static std::vector<RegisteredCover> covers;
  return covers;
}

// The child of the window that holds the view (the view itself when it is one).
const View* windowChildOf(const View& view, const Window& window) {
  const View* v = &view;
  while (v) {
    auto parent = v->superview();
    if (parent.get() == &window) return v;
    v = parent.get();
  }
  return nullptr;
}

// The half point of tolerance keeps rounding from making a list look scrollable.
bool scrollsOnlyAcross(const ScrollView& s) {
  return s.contentSize().width > s.bounds().width() + 0.5 && s.contentSize().height <= s.bounds().height() + 0.5;
}

bool takesBottomClearance(const ScrollView& s) {
  if (!s.isScrollEnabled() || s.takesKeyInput() || scrollsOnlyAcross(s)) return false;
  // The search climbs past scroll views that do not qualify, so a list inside a sideways strip can
  // still take the clearance.
  for (auto p = s.superview(); p; p = p->superview()) {
    if (auto outer = std::dynamic_pointer_cast<ScrollView>(p); outer && takesBottomClearance(*outer)) return false;
  }
  return true;
}

}  // namespace

void ContentCover::add(const std::shared_ptr<View>& view, Area area) {
  if (!view) return;
  // Adding a view again replaces its area instead of counting it twice.
  remove(*view);
  registeredCovers().push_back({view, view.get(), std::move(area)});
}

void ContentCover::remove(const View& view) {
  auto& covers = registeredCovers();
  covers.erase(std::remove_if(covers.begin(), covers.end(),
                              [&view](const RegisteredCover& c) { return c.key == &view || c.view.expired(); }),
               covers.end());
}

double ContentCover::bottomOverlap(const ScrollView& scrollView) {
  auto& covers = registeredCovers();
  if (covers.empty()) return 0;
  auto window = scrollView.window();
  if (!window) return 0;
  const View* listLayer = windowChildOf(scrollView, *window);
  if (!listLayer) return 0;
  const auto& layers = window->subviews();
  // Subviews are taken as drawn in order, later ones on top; a layer not found gives -1 and so
  // never counts as above the list.
  auto indexOf = [&layers](const View* layer) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
      if (layers[i].get() == layer) return static_cast<long>(i);
    }
    return -1L;
  };
  const long listIndex = indexOf(listLayer);
  double overlap = 0;
  bool applies = false, asked = false;
  const Rect list = scrollView.convertRectTo(scrollView.bounds(), window.get());
  for (const auto& cover : covers) {
    auto view = cover.view.lock();
    if (!view || !cover.area || view->window() != window) continue;
    // Only what is drawn above the list covers it.
    if (indexOf(windowChildOf(*view, *window)) <= listIndex) continue;
    const auto area = cover.area();
    if (!area || area->isEmpty()) continue;
    if (area->maxX() <= list.minX() || area->minX() >= list.maxX()) continue;
    if (area->minY() >= list.maxY() || area->maxY() <= list.minY()) continue;
    // Asked once, and only when a cover really overlaps; the answer depends on the scroll view
    // alone, so a no ends the search.
    if (!asked) {
      asked = true;
      applies = takesBottomClearance(scrollView);
    }
    if (!applies) return 0;
    // A list ending at 800 under a cover starting at 740 gives 60 + 8 = 68; the largest value
    // wins, since clearing the highest cover clears the others.
    overlap = std::max(overlap, list.maxY() - area->minY() + kClearance);
  }
  return overlap;
}

}  // namespace ui
