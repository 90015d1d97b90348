/*
 * Makes a menu row's data in one step: the factory moves the four strings into private fields that
 * have getters but no setters, so a finished item keeps its values.
 */
#include "Source/shell/router/MTMenuItemDO.h"

std::shared_ptr<MTMenuItemDO> MTMenuItemDO::menuItemWithPresenterClass(std::string presenterClass, std::string title,
                                                                       std::string iconNameActive,
                                                                       std::string iconNameInactive) {
  auto item = std::make_shared<MTMenuItemDO>();
  item->presenterClass_ = std::move(presenterClass);
  item->title_ = std::move(title);
  item->iconNameActive_ = std::move(iconNameActive);
  item->iconNameInactive_ = std::move(iconNameInactive);
  return item;
}
