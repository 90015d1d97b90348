/*
 * Builds a shared box by identifier, then sets the flag its constructor does not take.
 */
#include "Source/dashboard/Data/MTDashboardBoxDO.h"

std::shared_ptr<MTDashboardBoxDO> MTDashboardBoxDO::boxWithIdentifier(const std::string& identifier, bool weight) {
  auto box = std::make_shared<MTDashboardBoxDO>(identifier);
  box->setWeighty(weight);
  return box;
}
