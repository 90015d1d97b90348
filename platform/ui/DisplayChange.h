#pragma once

#include <cstdint>

namespace ui::display {

// Counts the changes that may alter what a window shows (geometry, hierarchy, layer
// properties, content to redraw). The window host draws a new frame only when it moved.
// Main thread only, like the views themselves.
inline std::uint64_t& generationCounter() {
  static std::uint64_t generation = 0;
  return generation;
}
inline std::uint64_t changed() { return ++generationCounter(); }
inline std::uint64_t generation() { return generationCounter(); }

}  // namespace ui::display
