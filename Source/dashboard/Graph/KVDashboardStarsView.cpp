/*
 * Paints five grey stars and then the same five in orange under a clip, so that fractions of a
 * star need no shape of their own.
 */
#include "Source/dashboard/Graph/KVDashboardStarsView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"

void KVDashboardStarsView::setupWithRating(double rating) {
  // Keeps the clip in draw between nothing and the full row.
  rating_ = std::clamp(rating, 0.0, 5.0);
  setNeedsDisplay();
}

void KVDashboardStarsView::draw(ui::GraphicsContext& context, const ui::Rect&) {
  const double size = std::min(height(), width() / 5);
  // The leftover width is shared among the stars, with half a gap at either end; it is zero when
  // the width limits the star size.
  const double gap = (width() - 5 * size) / 5;
  auto star = [&](int index) {
    const double cx = gap / 2 + index * (size + gap) + size / 2;
    const double cy = height() / 2;
    std::vector<ui::Point> points;
    for (int k = 0; k < 10; ++k) {
      // Even points are the tips and odd ones the notches, starting from the top.
      const double r = (k % 2 == 0 ? size / 2 : size / 4.6);
      const double angle = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
      points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return ui::Path::polygon(points);
  };
  for (int i = 0; i < 5; ++i) context.fillPath(star(i), UIColorMerchant::MTBackgroundGrayColor());
  context.save();
  // In a row 100 wide, a rating of 3.5 clips at 70: with stars of 20 that is three full stars and
  // half of the fourth.
  context.clipToRect(ui::Rect(0, 0, width() * rating_ / 5, height()));
  for (int i = 0; i < 5; ++i) context.fillPath(star(i), UIColorMerchant::MTStarOrangeColor());
  context.restore();
}
