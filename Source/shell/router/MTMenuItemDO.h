#pragma once

#include <memory>
#include <string>

// One row of the tablet's feature menu: the presenter class that builds the feature's module
// (by name, see MTRouterModules), the localised title and the icons' image names.
class MTMenuItemDO {
 public:
  static std::shared_ptr<MTMenuItemDO> menuItemWithPresenterClass(std::string presenterClass, std::string title,
                                                                  std::string iconNameActive,
                                                                  std::string iconNameInactive);

  const std::string& presenterClass() const { return presenterClass_; }
  const std::string& title() const { return title_; }
  const std::string& iconNameActive() const { return iconNameActive_; }
  const std::string& iconNameInactive() const { return iconNameInactive_; }

 private:
  std::string presenterClass_;
  std::string title_;
  std::string iconNameActive_;
  std::string iconNameInactive_;
};
