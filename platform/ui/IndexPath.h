#pragma once

#include <compare>
#include <ostream>
#include <vector>

namespace ui {

// A row (or item) in a section.
struct IndexPath {
  int section = 0;
  int row = 0;
  static IndexPath forRow(int row, int section) { return {section, row}; }
  static IndexPath forItem(int item, int section) { return {section, item}; }
  int item() const { return row; }
  auto operator<=>(const IndexPath&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const IndexPath& p) {
  return out << "[" << p.section << ", " << p.row << "]";
}

// How inserted, deleted and reloaded rows animate (recorded only).
enum class RowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100 };

// One change made to a table or collection, as recorded for tests.
struct UpdateRecord {
  enum class Kind { ReloadData, ReloadRows, InsertRows, DeleteRows, ReloadSections, InsertSections,
                    DeleteSections, BeginUpdates, EndUpdates };
  Kind kind;
  std::vector<IndexPath> indexPaths;
  std::vector<int> sections;
  RowAnimation animation = RowAnimation::None;
};

}  // namespace ui
