#pragma once

#include <string>

#include "Source/vouchers/Filter/FilterCriteria.h"

// One choice of the filter screen, with its texts already looked up.
class FilterOptionsItemDO {
 public:
  FilterOptionsItemDO(FilterOptionsValue attributeValue, std::string title, std::string subtitle, std::string shorttitle,
                      bool selected, std::string accessibilityId)
      : attributeValue(attributeValue),
        selected(selected),
        title(std::move(title)),
        subtitle(std::move(subtitle)),
        shorttitle(std::move(shorttitle)),
        accessibilityId(std::move(accessibilityId)) {}

  // The row that opens the campaign picker instead of being chosen in place.
  bool isCustomCampaignItem() const { return attributeValue == FilterOptionsValue::campaignsCustom; }

  const FilterOptionsValue attributeValue;
  const bool selected;
  const std::string title;
  const std::string subtitle;
  const std::string shorttitle;
  const std::string accessibilityId;
};
