/*
 * Builds a help row's item, storing the title and action code without checks.
 */
#include "Source/account/Help/MTConfigActionDO.h"

std::shared_ptr<MTConfigActionDO> MTConfigActionDO::configActiontWithTitle(const std::string& title, unsigned action) {
  auto item = std::make_shared<MTConfigActionDO>();
  item->setTitle(title);
  item->setAction(action);
  return item;
}
