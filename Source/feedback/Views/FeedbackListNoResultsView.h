#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// Stands in for the list when a segment has no reviews: an image and the segment's message.
class FeedbackListNoResultsView : public ui::View {
 public:
  static std::shared_ptr<FeedbackListNoResultsView> create();

  void setup();
  // The message of the key; no text for a key it does not know.
  void showMessageForContentKey(const std::string& key);

  std::shared_ptr<ui::Label> noResultsLabel() const { return noResultsLabel_.lock(); }
  std::shared_ptr<ui::ImageView> emptyImage() const { return emptyImage_.lock(); }
  const std::map<std::string, std::string>& noDataStrings() const { return noDataStrings_; }

 private:
  void loadContent();

  std::weak_ptr<ui::Label> noResultsLabel_;
  std::weak_ptr<ui::ImageView> emptyImage_;
  std::map<std::string, std::string> noDataStrings_;
};
