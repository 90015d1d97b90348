#pragma once

#include <string>

// The feedback filter: the filter number of a reviews page request and the index of its segment.
enum class FeedbackListFilterType : int { all = 0, positive = 1, negative = 2 };

// The content keys of the three segments.
inline constexpr const char* kFeedbackContentKeyAll = "All";
inline constexpr const char* kFeedbackContentKeyPositive = "Positive";
inline constexpr const char* kFeedbackContentKeyNegative = "Negative";

// Exact text comparison; every other text, "All" included, is `all`.
inline FeedbackListFilterType filterTypeForContentKey(const std::string& key) {
  if (key == kFeedbackContentKeyPositive) return FeedbackListFilterType::positive;
  if (key == kFeedbackContentKeyNegative) return FeedbackListFilterType::negative;
  return FeedbackListFilterType::all;
}
