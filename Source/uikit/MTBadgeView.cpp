/*
 * Sizes a count badge to its text and pins its centre near the superview's top-right corner.
 */
#include "Source/uikit/MTBadgeView.h"

#include <algorithm>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

std::shared_ptr<MTBadgeView> MTBadgeView::makeFloatingButtonBadge() {
  auto badge = std::make_shared<MTBadgeView>();
  badge->setMinimumSize(20);
  badge->setPadding(2);
  badge->setMargin(6);
  if (auto font = UIFontRedemption1::MTRegularFontWithSize(12)) badge->setFont(*font);
  badge->setBadgeColor(UIColorMerchant::MTRedColor());
  return badge;
}

void MTBadgeView::layoutBadge() {
  auto label = valueLabel();
  const ui::Size text = label->sizeThatFits({0, 0});
  // With minimum 20 and padding 2, text of 7 by 15 gives a 20 by 20 circle; text of 24 by 15 gives
  // a 26 by 20 pill. The width never falls below the height.
  const double h = std::max(minimumSize(), text.height + padding());
  const double w = std::max(h, text.width + padding());
  const double superWidth = superview() ? superview()->width() : w;
  setFrame({superWidth - w / 2 - margin_, margin_ - h / 2, w, h});
  layer()->setCornerRadius(h / 2);
  label->setFrame({(w - text.width) / 2, (h - text.height) / 2, text.width, text.height});
}
