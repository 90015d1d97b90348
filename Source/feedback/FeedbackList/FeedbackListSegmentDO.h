#pragma once

#include <string>
#include <utility>

// One segment of the feedback list's control: its localised title and the content key that
// selects its filter.
class FeedbackListSegmentDO {
 public:
  FeedbackListSegmentDO(std::string title, std::string contentKey)
      : title_(std::move(title)), contentKey_(std::move(contentKey)) {}
  const std::string& title() const { return title_; }
  const std::string& contentKey() const { return contentKey_; }
  bool Equals(const FeedbackListSegmentDO& other) const {
    return title_ == other.title_ && contentKey_ == other.contentKey_;
  }
  bool operator==(const FeedbackListSegmentDO& other) const { return Equals(other); }

 private:
  std::string title_;
  std::string contentKey_;
};
