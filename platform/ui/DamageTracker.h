#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
struct ViewPresentation;

// A rectangle of whole pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool isEmpty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// What changed in a window's picture since its last frame. Each frame it walks the view tree
// as the renderer draws it and keeps, per visible view, where it paints (in window pixels) and a
// fingerprint of what it paints; the damage is where the old and the new walk differ. A scroll
// view whose content only moved by whole pixels is reported as a move of the pixels already
// drawn, and only what that move cannot account for is damaged. A scroll view with an opaque
// background moves so, and so does a clear one whose backdrop is one flat colour (the nearest
// ancestor that paints fills its place with one opaque colour, and nothing else is drawn under it).
class DamageTracker {
 public:
  struct Move {
    PixelRect destination;  // the pixels to fill from `destination` moved back by (dx, dy)
    int dx = 0, dy = 0;
  };
  struct Damage {
    bool full = false;
    std::optional<Move> move;       // done first
    std::vector<PixelRect> rects;   // then redrawn (cleared first); empty when nothing changed
    // The views (their layers) whose own painting in `rects` opaque views drawn after them cover
    // whole: drawing them there would be overwritten. Sorted.
    std::vector<const void*> covered;
    bool opaque = false;            // opaque views cover every pixel of `rects`: no need to clear
    bool isEmpty() const { return !full && !move && rects.empty(); }
  };

  // Walks `root` (drawn at `scale` into a picture of width × height pixels) and compares it with
  // the last walk. `allowMove` false when something outside the views is drawn over them.
  Damage update(View& root, double scale, int width, int height, bool allowMove = true);
  // The next update reports the whole picture.
  void reset();

  // The area a view paints in its own coordinates (its bounds with shadow, border and sublayers,
  // and a margin for glyphs reaching past their box).
  static Rect paintedExtent(const View& view, const ViewPresentation& shown);

  // How many views the last walk found visible.
  std::size_t itemCount() const { return items_.size(); }

 private:
  struct Item {
    const void* key = nullptr;  // the view's layer
    std::uint64_t content = 0;  // what it paints, besides where
    Rect rect;                  // where it paints, window pixels
    Rect clip;                  // its ancestors' clip, window pixels
    Point origin;               // its bounds' origin (where its content scrolled to)
    std::size_t end = 0;        // one past its last descendant
    bool movable = false;       // its content may move as pixels
    Rect contentClip;           // the clip of its subviews
    Rect fill;                  // its bounds within its clip, window pixels
    double scaleX = 1, scaleY = 1;  // device pixels per point (of an axis-aligned view)
    PixelRect cover;                // the whole pixels it paints opaque, whatever lies under them
    bool ring = false;              // it shows the keyboard's focus ring, drawn over its subviews
    Rect visible() const;
  };
  // Fills `damage.covered` and `damage.opaque` from this walk's items.
  void findCovered(Damage& damage) const;
  // `backdrop`: the item of the nearest ancestor that paints, when it paints one opaque colour
  // and nothing else (none otherwise).
  void walk(View& view, const AffineTransform& parentContent, const Rect& clip, std::uint64_t inherited,
            std::uint64_t parentKey, bool plainAncestors, std::size_t backdrop, std::vector<Item>& out);

  std::vector<Item> items_;
  std::unordered_map<const void*, std::size_t> index_;
  double scale_ = 0;
  int width_ = 0, height_ = 0;
  bool valid_ = false;
};

}  // namespace ui
