#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Source/dashboard/Data/MTDashboardTileClass.h"

// One tile of a box: its data key (identifier), its box (group), the result page that brought
// it (-1 for fixed tiles) and its view class.
class MTDashboardBoxTileDO {
 public:
  static std::shared_ptr<MTDashboardBoxTileDO> dashboardBoxTileWithIdentifier(const std::string& identifier,
                                                                              const std::string& group,
                                                                              std::int32_t page,
                                                                              const MTDashboardTileClass& viewClass) {
    return std::make_shared<MTDashboardBoxTileDO>(identifier, group, page, viewClass);
  }
  MTDashboardBoxTileDO(std::string identifier, std::string group, std::int32_t page,
                       const MTDashboardTileClass& viewClass)
      : identifier_(std::move(identifier)), group_(std::move(group)), page_(page), viewClass_(&viewClass) {}

  // The base answers no group; the tile classes answer theirs (MTDashboardTileClass).
  static const char* dashboardTileGroupIdentifier() { return nullptr; }

  bool isWeighty() const { return weighty_; }
  void setWeighty(bool weighty) { weighty_ = weighty; }
  const std::string& identifier() const { return identifier_; }
  const std::string& group() const { return group_; }
  std::int32_t page() const { return page_; }
  const MTDashboardTileClass& viewClass() const { return *viewClass_; }
  const std::string& cellReuseIdentifier() const { return cellReuseIdentifier_; }
  void setCellReuseIdentifier(std::string identifier) { cellReuseIdentifier_ = std::move(identifier); }

 private:
  bool weighty_ = false;
  std::string identifier_;
  std::string group_;
  std::int32_t page_;
  const MTDashboardTileClass* viewClass_;
  std::string cellReuseIdentifier_;
};
