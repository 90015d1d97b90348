#pragma once

#include "platform/ui/View.h"

// A rating from 0 to 5 as a row of five stars: grey outlines, the full stars clipped to
// rating / 5 of the row's width. (The dashboard's own copy of the reviews screens' star row.)
class KVDashboardStarsView : public ui::View {
 public:
  using ui::View::View;
  void setupWithRating(double rating);
  double rating() const { return rating_; }
  void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  double rating_ = 0;
};
