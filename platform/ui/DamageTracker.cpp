#include "platform/ui/DamageTracker.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

// Glyphs and antialiased edges may reach a little past a view's box.
constexpr double kMargin = 2;
constexpr double kEpsilon = 1e-6;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}
std::uint64_t mix(std::uint64_t h, double v) { return mix(h, std::bit_cast<std::uint64_t>(v)); }
std::uint64_t mix(std::uint64_t h, const void* p) { return mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
std::uint64_t mix(std::uint64_t h, const Color& c) {
  return mix(mix(mix(mix(h, c.red), c.green), c.blue), c.alpha);
}

// Whether the view's draw() is its own rather than the base class's (which draws nothing).
bool overridesDraw(const View& view) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  // GCC gives the function a virtual call would reach for an object.
  using Draw = void (*)(View*, GraphicsContext&, const Rect&);
  static const Draw plain = [] {
    auto base = std::make_shared<View>();
    return (Draw)((*base).*(&View::draw));
  }();
  View& v = const_cast<View&>(view);
  return (Draw)(v.*(&View::draw)) != plain;
#pragma GCC diagnostic pop
#else
  return typeid(view) != typeid(View);
#endif
}

// Whether a view paints anything itself, besides its subviews. One that does not (a transparent
// container, such as one as large as the window holding a button over a list) covers no pixels:
// a scroll under it does not make its whole area be drawn again.
bool paintsItself(const View& view, const Layer& layer, const ViewPresentation& shown) {
  if (shown.backgroundColor && shown.backgroundColor->alpha > 0) return true;
  if (layer.contents() || layer.isGradient() || layer.borderWidth() > 0 || !layer.sublayers().empty()) return true;
  if (layer.shadowOpacity() > 0 && layer.shadowColor().alpha > 0) return true;
  // The keyboard's focus ring around a view that draws nothing else (a card of subviews).
  if (Application::shared().keyFocus().showsRing(view)) return true;
  return overridesDraw(view);
}

// A layer's own drawing, its sublayers' and its mask's.
std::uint64_t layerFingerprint(const Layer& layer) {
  std::uint64_t h = mix(std::uint64_t{0x51}, layer.changeSerial());
  if (layer.isGradient()) {
    const auto& g = static_cast<const GradientLayer&>(layer);
    for (const auto& c : g.colors) h = mix(h, c);
    for (double l : g.locations) h = mix(h, l);
    h = mix(mix(mix(mix(h, g.startPoint.x), g.startPoint.y), g.endPoint.x), g.endPoint.y);
  }
  for (const auto& sub : layer.sublayers()) h = mix(mix(h, sub.get()), layerFingerprint(*sub));
  if (auto mask = layer.mask()) h = mix(mix(h, mask.get()), layerFingerprint(*mask));
  return h;
}

Rect unite(const Rect& a, const Rect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect intersect(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool contains(const Rect& outer, const Rect& inner) {
  return inner.minX() >= outer.minX() - kEpsilon && inner.minY() >= outer.minY() - kEpsilon &&
         inner.maxX() <= outer.maxX() + kEpsilon && inner.maxY() <= outer.maxY() + kEpsilon;
}

bool near(double a, double b) { return std::abs(a - b) <= kEpsilon * std::max(1.0, std::abs(a)); }
bool near(const Rect& a, const Rect& b) {
  if (a.isEmpty() && b.isEmpty()) return true;
  return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.maxX(), b.maxX()) && near(a.maxY(), b.maxY());
}

PixelRect outward(const Rect& r) {
  const int x0 = static_cast<int>(std::floor(r.minX() + kEpsilon)), y0 = static_cast<int>(std::floor(r.minY() + kEpsilon));
  const int x1 = static_cast<int>(std::ceil(r.maxX() - kEpsilon)), y1 = static_cast<int>(std::ceil(r.maxY() - kEpsilon));
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect inward(const Rect& r) {
  const int x0 = static_cast<int>(std::ceil(r.minX() - kEpsilon)), y0 = static_cast<int>(std::ceil(r.minY() - kEpsilon));
  const int x1 = static_cast<int>(std::floor(r.maxX() + kEpsilon)), y1 = static_cast<int>(std::floor(r.maxY() + kEpsilon));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect toRect(const PixelRect& r) { return {double(r.x), double(r.y), double(r.width), double(r.height)}; }

bool touching(const PixelRect& a, const PixelRect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Overlapping and touching rectangles become their union; too many become one.
void merge(std::vector<PixelRect>& rects) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        if (!touching(rects[i], rects[j])) continue;
        rects[i] = unite(rects[i], rects[j]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
  // Then the pairs whose union adds the least area, until few are left.
  auto area = [](const PixelRect& r) { return static_cast<long long>(r.width) * r.height; };
  while (rects.size() > 16) {
    std::size_t bi = 0, bj = 1;
    long long best = -1;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const long long added = area(unite(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
        if (best < 0 || added < best) best = added, bi = i, bj = j;
      }
    }
    rects[bi] = unite(rects[bi], rects[bj]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

// What of `rect` the `covers` leave showing, as rectangles; none when they hold all of it, and
// `rect` itself when the pieces grow too many to be worth following.
std::vector<PixelRect> uncovered(const PixelRect& rect, const std::vector<const PixelRect*>& covers) {
  std::vector<PixelRect> left{rect}, next;
  for (const PixelRect* c : covers) {
    next.clear();
    for (const PixelRect& r : left) {
      const PixelRect in = intersect(r, *c);
      if (in.isEmpty()) {
        next.push_back(r);
        continue;
      }
      // What of r lies above, below, left and right of the covered part.
      if (in.y > r.y) next.push_back({r.x, r.y, r.width, in.y - r.y});
      if (in.y + in.height < r.y + r.height) next.push_back({r.x, in.y + in.height, r.width, r.y + r.height - in.y - in.height});
      if (in.x > r.x) next.push_back({r.x, in.y, in.x - r.x, in.height});
      if (in.x + in.width < r.x + r.width) next.push_back({in.x + in.width, in.y, r.x + r.width - in.x - in.width, in.height});
    }
    left.swap(next);
    if (left.empty()) break;
    if (left.size() > 64) return {rect};
  }
  return left;
}

}  // namespace

Rect DamageTracker::Item::visible() const { return intersect(rect, clip); }

Rect DamageTracker::paintedExtent(const View& view, const ViewPresentation& shown) {
  const Layer& layer = *view.layer();
  Rect extent(0, 0, shown.bounds.width(), shown.bounds.height());
  if (layer.shadowOpacity() > 0 && layer.shadowColor().alpha > 0) {
    const double grow = layer.shadowRadius() / 2 + 1;
    extent = unite(extent, extent.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height).insetBy(-grow, -grow));
  }
  std::vector<const Layer*> stack;
  for (const auto& sub : layer.sublayers()) stack.push_back(sub.get());
  Point offset{0, 0};
  // Sublayers sit in the view's space; theirs in their own (bounded by their frames' sums).
  std::function<void(const Layer&, Point)> add = [&](const Layer& l, Point at) {
    const Rect f = l.frame().offsetBy(at.x, at.y);
    const double grow = l.shadowOpacity() > 0 ? std::abs(l.shadowRadius()) + std::abs(l.shadowOffset().width) +
                                                    std::abs(l.shadowOffset().height) + l.borderWidth()
                                              : l.borderWidth();
    extent = unite(extent, f.insetBy(-grow, -grow));
    for (const auto& s : l.sublayers()) add(*s, f.origin);
  };
  for (const auto* sub : stack) add(*sub, offset);
  // The keyboard's focus ring around a control.
  if (Application::shared().keyFocus().showsRing(view)) {
    const double out = KeyFocus::ringOutset(view) + 1;
    extent = unite(extent, Rect(0, 0, shown.bounds.width(), shown.bounds.height()).insetBy(-out, -out));
  }
  return extent.insetBy(-(kMargin + layer.borderWidth()), -(kMargin + layer.borderWidth()));
}

void DamageTracker::reset() { valid_ = false; }

void DamageTracker::walk(View& view, const AffineTransform& parentContent, const Rect& clip, std::uint64_t inherited,
                         std::uint64_t parentKey, bool plainAncestors, std::size_t backdrop, std::vector<Item>& out) {
  const ViewPresentation shown = Animator::shared().presentation(view);
  if (view.isHidden() || shown.alpha <= 0.001) return;
  const Layer& layer = *view.layer();
  const Rect bounds = shown.bounds;
  // The renderer's steps: to the centre, the transform, then the top-left corner.
  const AffineTransform m = AffineTransform::makeTranslation(-bounds.width() / 2, -bounds.height() / 2)
                                .concat(shown.transform.concat(AffineTransform::makeTranslation(shown.center.x, shown.center.y)
                                                                   .concat(parentContent)));
  const Rect local(0, 0, bounds.width(), bounds.height());
  const Rect deviceBounds = m.apply(local);
  const bool clips = view.clipsToBounds();
  const Rect childClip = clips ? intersect(clip, deviceBounds) : clip;

  Item item;
  item.key = &layer;
  item.rect = m.apply(paintedExtent(view, shown));
  item.clip = clip;
  item.origin = bounds.origin;
  item.contentClip = childClip;
  item.scaleX = m.a;
  item.scaleY = m.d;
  item.ring = Application::shared().keyFocus().showsRing(view);
  std::uint64_t h = mix(mix(inherited, parentKey), layerFingerprint(layer));
  h = mix(mix(mix(mix(h, m.a), m.b), m.c), m.d);
  h = mix(mix(mix(h, shown.alpha), bounds.width()), bounds.height());
  h = mix(h, shown.backgroundColor ? mix(std::uint64_t{1}, *shown.backgroundColor) : std::uint64_t{0});
  h = mix(h, std::uint64_t{clips});
  item.content = h;
  const auto bg = shown.backgroundColor;
  bool hasAfterSublayers = false;
  for (const auto& sub : layer.sublayers()) hasAfterSublayers |= sub->zPosition() >= 0;
  item.fill = intersect(deviceBounds, clip);
  const bool plainShape = clips && shown.alpha >= 1 && !layer.mask() && layer.cornerRadius() == 0 && !layer.contents() &&
                          layer.sublayers().empty() && layer.borderWidth() <= 0 && m.b == 0 && m.c == 0 && m.a > 0 &&
                          m.d > 0;
  const bool opaque = bg && bg->alpha >= 1;
  item.movable = plainAncestors && plainShape && opaque;
  // An opaque fill of an axis-aligned box: what was drawn under it before cannot show.
  if (plainAncestors && opaque && shown.alpha >= 1 && !layer.mask() && layer.cornerRadius() == 0 && !layer.isGradient() &&
      m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
    item.cover = inward(item.fill);
  }
  const std::size_t at = out.size();
  // A clear scroll view over a flat backdrop: its pixels are its content over that one colour,
  // so moving them is as right as for an opaque one. Nothing may be drawn between the backdrop
  // and it where it shows, and the backdrop must fill all of it.
  bool clearOverFlat = false;
  if (!item.movable && plainAncestors && plainShape && !(bg && bg->alpha > 0) && backdrop < out.size() &&
      dynamic_cast<const ScrollView*>(&view) && !overridesDraw(view) && contains(out[backdrop].fill, childClip)) {
    clearOverFlat = true;
    for (std::size_t k = backdrop + 1; k < at && clearOverFlat; ++k) {
      clearOverFlat = intersect(out[k].visible(), childClip).isEmpty();
    }
  }
  if (clearOverFlat) {
    item.movable = true;
    item.content = mix(item.content, out[backdrop].content);
  }
  const bool paints = paintsItself(view, layer, shown);
  const bool shows = !item.visible().isEmpty() && (paints || clearOverFlat);
  if (shows) out.push_back(item);
  // What this view's subviews are drawn over.
  std::size_t childBackdrop = backdrop;
  if (shows && paints) {
    const bool flat = opaque && shown.alpha >= 1 && !layer.mask() && layer.cornerRadius() == 0 && !layer.contents() &&
                      layer.sublayers().empty() && layer.borderWidth() <= 0 && m.b == 0 && m.c == 0 && !layer.isGradient() &&
                      !(layer.shadowOpacity() > 0 && layer.shadowColor().alpha > 0) && !overridesDraw(view);
    childBackdrop = flat ? at : SIZE_MAX;
  }
  if (clips && childClip.isEmpty()) {
    if (shows) out[at].end = out.size();
    return;
  }
  const std::uint64_t childInherited = mix(mix(inherited, shown.alpha), layer.mask() ? layerFingerprint(*layer.mask()) : 0);
  // A clip to rounded corners lays its cut-outs over what it holds: pixels moved there would
  // carry the cut-outs along.
  const bool roundedClip = clips && layer.cornerRadius() > 0;
  const bool childPlain = plainAncestors && shown.alpha >= 1 && !layer.mask() && layer.borderWidth() <= 0 &&
                          !hasAfterSublayers && !roundedClip;
  const AffineTransform content = AffineTransform::makeTranslation(-bounds.x(), -bounds.y()).concat(m);
  std::vector<std::shared_ptr<View>> subviews = view.subviews();
  std::stable_sort(subviews.begin(), subviews.end(), [](const auto& a, const auto& b) {
    return a->layer()->zPosition() < b->layer()->zPosition();
  });
  const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&layer));
  for (auto& sub : subviews) walk(*sub, content, childClip, childInherited, key, childPlain, childBackdrop, out);
  if (shows) out[at].end = out.size();
}

DamageTracker::Damage DamageTracker::update(View& root, double scale, int width, int height, bool allowMove) {
  root.layoutIfNeeded();
  const Rect b = root.bounds();
  const AffineTransform top =
      AffineTransform::makeTranslation(-root.center().x + b.width() / 2, -root.center().y + b.height() / 2)
          .concat(AffineTransform::makeScale(scale, scale));
  const Rect picture(0, 0, width, height);
  std::vector<Item> items;
  items.reserve(items_.size() + 16);
  walk(root, top, picture, 0, 0, true, SIZE_MAX, items);

  Damage damage;
  const bool comparable = valid_ && scale_ == scale && width_ == width && height_ == height;
  std::unordered_map<const void*, std::size_t> index;
  index.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) index.emplace(items[i].key, i);

  if (!comparable) {
    damage.full = true;
  } else {
    const PixelRect whole{0, 0, width, height};
    std::vector<Rect> dirty;
    // A scroll view that only moved its content: the largest one moves its pixels.
    std::size_t moved = items.size(), movedOld = 0;
    PixelRect inner;
    int dx = 0, dy = 0;
    if (allowMove) {
      double best = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& n = items[i];
        if (!n.movable) continue;
        auto found = index_.find(n.key);
        if (found == index_.end()) continue;
        const Item& o = items_[found->second];
        if (!o.movable || o.content != n.content || !near(o.rect, n.rect) || !near(o.clip, n.clip)) continue;
        if (o.origin == n.origin) continue;
        const Rect box = n.contentClip;
        // Content points to device pixels along each axis of an axis-aligned view.
        const double fx = (o.origin.x - n.origin.x) * n.scaleX, fy = (o.origin.y - n.origin.y) * n.scaleY;
        if (!near(fx, std::round(fx)) || !near(fy, std::round(fy))) continue;
        const double area = box.width() * box.height();
        if (area <= best) continue;
        best = area;
        moved = i;
        movedOld = found->second;
        dx = static_cast<int>(std::round(fx));
        dy = static_cast<int>(std::round(fy));
      }
    }
    PixelRect dest;
    if (moved < items.size()) {
      inner = intersect(inward(items[moved].contentClip), whole);
      dest = intersect(inner, PixelRect{inner.x + dx, inner.y + dy, inner.width, inner.height});
      if (dest.isEmpty()) moved = items.size();
    }
    const bool moving = moved < items.size();
    const Rect destRect = toRect(dest);
    const Rect innerRect = toRect(inner);
    auto shifted = [&](const Rect& r) { return r.isEmpty() ? r : r.offsetBy(dx, dy); };
    auto add = [&](const Rect& r) {
      if (!r.isEmpty()) dirty.push_back(r);
    };
    // Without a move, what a view painted or paints is drawn again only where no opaque view
    // drawn after it, unchanged, lies over it (a screen left behind under the one shown).
    // A focus ring is drawn over the view's subviews and its later siblings: nothing covers it.
    struct Behind {
      Rect rect;
      std::size_t at;  // its place in the walk it belongs to
      bool old;
      bool ring;
    };
    std::vector<Behind> behind;
    auto addOld = [&](const Rect& r, std::size_t oi) {
      if (moving) add(r);
      else if (!r.isEmpty()) behind.push_back({r, oi, true, items_[oi].ring});
    };
    auto addNew = [&](const Rect& r, std::size_t i) {
      if (moving) add(r);
      else if (!r.isEmpty()) behind.push_back({r, i, false, items[i].ring});
    };
    std::vector<std::pair<std::size_t, std::size_t>> stayed;  // (new, old) places of unchanged covers
    // Pixels the move carried along from a view that is not part of the moved content.
    auto carried = [&](const Rect& visible) { add(intersect(shifted(intersect(visible, innerRect)), destRect)); };
    std::vector<char> seen(items_.size(), 0);
    // A view now drawn after one it was drawn before may cover it differently: it is redrawn.
    // Those kept in order are the longest run of views whose old places still increase.
    std::vector<char> reordered(items.size(), 0);
    {
      std::vector<std::size_t> kept, oldAt;
      for (std::size_t i = 0; i < items.size(); ++i) {
        auto found = index_.find(items[i].key);
        if (found == index_.end()) continue;
        kept.push_back(i);
        oldAt.push_back(found->second);
      }
      // Patience sorting: tails[k] ends the best run of length k + 1; back links rebuild it.
      std::vector<std::size_t> tails, back(kept.size(), SIZE_MAX);
      for (std::size_t k = 0; k < kept.size(); ++k) {
        auto pos = std::lower_bound(tails.begin(), tails.end(), oldAt[k],
                                    [&](std::size_t t, std::size_t value) { return oldAt[t] < value; });
        if (pos != tails.begin()) back[k] = *(pos - 1);
        if (pos == tails.end()) tails.push_back(k);
        else *pos = k;
      }
      std::vector<char> inRun(kept.size(), 0);
      for (std::size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = back[k]) inRun[k] = 1;
      for (std::size_t k = 0; k < kept.size(); ++k) {
        if (!inRun[k]) reordered[kept[k]] = 1;
      }
    }
    const std::size_t movedEnd = moving ? items[moved].end : 0;
    const std::size_t movedOldEnd = moving ? items_[movedOld].end : 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& n = items[i];
      auto found = index_.find(n.key);
      if (found == index_.end()) {
        addNew(n.visible(), i);
        continue;
      }
      const std::size_t oi = found->second;
      seen[oi] = 1;
      const Item& o = items_[oi];
      if (moving && i == moved) continue;
      const bool newInside = moving && i > moved && i < movedEnd;
      const bool oldInside = moving && oi > movedOld && oi < movedOldEnd;
      if (newInside && oldInside) {
        const bool same = !reordered[i] && o.content == n.content && near(shifted(o.rect), n.rect) &&
                          near(intersect(shifted(o.clip), destRect), intersect(n.clip, destRect)) &&
                          o.origin == n.origin;
        if (same) continue;
        add(intersect(shifted(o.visible()), destRect));
        add(n.visible());
        continue;
      }
      const bool same = !reordered[i] && o.content == n.content && near(o.rect, n.rect) && near(o.clip, n.clip) &&
                        o.origin == n.origin;
      if (!same) {
        addOld(o.visible(), oi);
        addNew(n.visible(), i);
      } else if (!moving && !n.cover.isEmpty() && n.cover == o.cover) {
        stayed.emplace_back(i, oi);
      }
      if (!moving) continue;
      if (oldInside) add(intersect(shifted(o.visible()), destRect));
      // Drawn over the moved view: its old pixels moved with the content, its new ones go on top.
      if (oi >= movedOldEnd && !oldInside) carried(o.visible());
      if (i >= movedEnd) add(intersect(n.visible(), innerRect));
    }
    for (std::size_t oi = 0; oi < items_.size(); ++oi) {
      if (seen[oi]) continue;
      const Item& o = items_[oi];
      addOld(o.visible(), oi);
      if (!moving) continue;
      const bool oldInside = oi > movedOld && oi < movedOldEnd;
      if (oldInside || oi >= movedOldEnd) carried(o.visible());
    }
    std::vector<const PixelRect*> over;
    for (const Behind& b : behind) {
      const PixelRect p = intersect(outward(b.rect), whole);
      if (p.isEmpty()) continue;
      if (b.ring) {
        dirty.push_back(b.rect);
        continue;
      }
      over.clear();
      for (const auto& [ni, oi] : stayed) {
        if ((b.old ? oi : ni) > b.at && !intersect(items[ni].cover, p).isEmpty()) over.push_back(&items[ni].cover);
      }
      if (over.empty()) {
        dirty.push_back(b.rect);
        continue;
      }
      for (const PixelRect& piece : uncovered(p, over)) dirty.push_back(toRect(piece));
    }
    if (!damage.full) {
      if (moving) {
        damage.move = Move{dest, dx, dy};
        // What the move leaves uncovered, and the edge pixels the clip covers only in part.
        const PixelRect outer = intersect(outward(items[moved].contentClip), whole);
        std::vector<PixelRect> around;
        around.push_back({outer.x, outer.y, outer.width, inner.y - outer.y});
        around.push_back({outer.x, inner.y + inner.height, outer.width, outer.y + outer.height - inner.y - inner.height});
        around.push_back({outer.x, inner.y, inner.x - outer.x, inner.height});
        around.push_back({inner.x + inner.width, inner.y, outer.x + outer.width - inner.x - inner.width, inner.height});
        if (dy > 0) around.push_back({inner.x, inner.y, inner.width, dy});
        if (dy < 0) around.push_back({inner.x, inner.y + inner.height + dy, inner.width, -dy});
        if (dx > 0) around.push_back({inner.x, inner.y, dx, inner.height});
        if (dx < 0) around.push_back({inner.x + inner.width + dx, inner.y, -dx, inner.height});
        for (const auto& r : around) {
          if (!r.isEmpty()) dirty.push_back(toRect(r));
        }
      }
      if (dirty.size() > 400) {
        damage.full = true;
      } else {
        for (const auto& r : dirty) {
          const PixelRect p = intersect(outward(r), whole);
          if (!p.isEmpty()) damage.rects.push_back(p);
        }
        merge(damage.rects);
        long long area = 0;
        for (const auto& r : damage.rects) area += static_cast<long long>(r.width) * r.height;
        if (moving) area += static_cast<long long>(dest.width) * dest.height / 4;
        if (area * 4 > static_cast<long long>(width) * height * 3) damage.full = true;
      }
    }
  }
  if (damage.full) {
    damage.move.reset();
    damage.rects = {PixelRect{0, 0, width, height}};
  }
  items_ = std::move(items);
  index_ = std::move(index);
  scale_ = scale;
  width_ = width;
  height_ = height;
  valid_ = true;
  findCovered(damage);
  return damage;
}

void DamageTracker::findCovered(Damage& damage) const {
  if (damage.rects.empty()) return;
  std::vector<std::size_t> covers;
  for (std::size_t j = 0; j < items_.size(); ++j) {
    if (!items_[j].cover.isEmpty()) covers.push_back(j);
  }
  if (covers.empty()) return;
  std::vector<const PixelRect*> over;
  // Whether what is drawn after `after` covers every pixel of `area`.
  auto hidden = [&](const PixelRect& area, std::size_t after) {
    over.clear();
    for (std::size_t j : covers) {
      if (j >= after && !intersect(items_[j].cover, area).isEmpty()) over.push_back(&items_[j].cover);
    }
    return !over.empty() && uncovered(area, over).empty();
  };
  damage.opaque = true;
  for (const auto& r : damage.rects) damage.opaque = damage.opaque && hidden(r, 0);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const PixelRect seen = outward(items_[i].visible());
    bool all = true, any = false;
    for (const auto& r : damage.rects) {
      const PixelRect part = intersect(seen, r);
      if (part.isEmpty()) continue;
      any = true;
      if (!hidden(part, i + 1)) {
        all = false;
        break;
      }
    }
    if (any && all) damage.covered.push_back(items_[i].key);
  }
  std::sort(damage.covered.begin(), damage.covered.end());
}

}  // namespace ui
