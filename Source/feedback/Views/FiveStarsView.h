#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class LayoutConstraint;
}

// A rating from 0 to 5 as five stars filled in proportion, fractions included: a row of five
// full stars over a row of five empty ones, the full row cut by a mask to the rating's share of
// the row's width. Also shown by the dashboard's reviews card and tile.
class FiveStarsView : public ui::View {
 public:
  // Width of the star row and height of the mask, in points.
  static constexpr double kRowWidth = 80;
  static constexpr double kMaskHeight = 16;

  // A view with its content (the two rows and the width constraint) built and pinned.
  static std::shared_ptr<FiveStarsView> create();

  // The rating is kept in 0…5; anything else (not a number included) shows no stars.
  void setupWithRating(float rating);

  std::shared_ptr<ui::View> full5StarsView() const { return full5StarsView_.lock(); }
  std::shared_ptr<ui::View> empty5StarsView() const { return empty5StarsView_.lock(); }
  std::shared_ptr<ui::LayoutConstraint> widthConstraint() const { return widthConstraint_.lock(); }
  const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

 private:
  void loadContent();

  std::weak_ptr<ui::View> full5StarsView_;
  std::weak_ptr<ui::View> empty5StarsView_;
  std::weak_ptr<ui::LayoutConstraint> widthConstraint_;
  std::shared_ptr<ui::View> contentView_;
};
