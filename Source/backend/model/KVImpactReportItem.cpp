/*
 * Treats a report item as empty when its total and its six channel counts are 0.
 */
#include "Source/backend/model/KVImpactReportItem.h"

bool KVImpactReportItem::isEmptyReport() const {
  return totalCountValue() == 0 && facebookValue() == 0 && googleValue() == 0 &&
         kolvaneValue() == 0 && emailValue() == 0 && webValue() == 0 && mobileValue() == 0;
}
