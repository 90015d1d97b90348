#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Source/vouchers/Filter/FilterOptionsItemDO.h"

// One section of the filter screen: the attribute it edits, its choices, the upper-case title and
// the summary of the current choice.
class FilterOptionsSectionDO {
 public:
  FilterOptionsSectionDO(FilterAttributeName attribute, std::vector<std::shared_ptr<const FilterOptionsItemDO>> items,
                         std::string title, std::string subtitle, std::string accessibilityId)
      : items(std::move(items)),
        attribute(attribute),
        title(std::move(title)),
        subtitle(std::move(subtitle)),
        accessibilityId(std::move(accessibilityId)) {}

  const std::vector<std::shared_ptr<const FilterOptionsItemDO>> items;
  const FilterAttributeName attribute;
  const std::string title;
  const std::string subtitle;
  const std::string accessibilityId;
};
