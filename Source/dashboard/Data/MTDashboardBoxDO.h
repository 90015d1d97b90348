#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

// One box of the tablet dashboard's grid. The presenter completes the reuse identifier, the
// first visible tile and the extent in grid cells each time it hands the box out.
class MTDashboardBoxDO {
 public:
  static std::shared_ptr<MTDashboardBoxDO> boxWithIdentifier(const std::string& identifier, bool weight);
  MTDashboardBoxDO() = default;
  explicit MTDashboardBoxDO(std::string identifier) : identifier_(std::move(identifier)) {}

  bool isWeighty() const { return weighty_; }
  void setWeighty(bool weighty) { weighty_ = weighty; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  const std::string& cellReuseIdentifier() const { return cellReuseIdentifier_; }
  void setCellReuseIdentifier(std::string identifier) { cellReuseIdentifier_ = std::move(identifier); }
  std::int32_t firstVisibleTileIndex() const { return firstVisibleTileIndex_; }
  void setFirstVisibleTileIndex(std::int32_t index) { firstVisibleTileIndex_ = index; }
  // Columns by rows.
  ui::Size absoluteSize() const { return absoluteSize_; }
  void setAbsoluteSize(ui::Size size) { absoluteSize_ = size; }

 private:
  bool weighty_ = false;
  std::string identifier_;
  std::string cellReuseIdentifier_;
  std::int32_t firstVisibleTileIndex_ = 0;
  ui::Size absoluteSize_{0, 0};
};
