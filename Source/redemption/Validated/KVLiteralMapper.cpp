/*
 * Maps a source type to a localisation key; an absent value equals none of the literals and
 * reaches the last return.
 */
#include "Source/redemption/Validated/KVLiteralMapper.h"

std::string KVLiteralMapper::sourceTypeForKey(const std::optional<std::string>& sourceType) {
  if (sourceType == "merchant-mobile") return "redemption_by_merchant_app";
  if (sourceType == "merchant-web") return "redemption_by_merchant_web";
  if (sourceType == "user-mobile") return "redemption_by_consumer_app";
  return "redemption_by_unknown";
}
