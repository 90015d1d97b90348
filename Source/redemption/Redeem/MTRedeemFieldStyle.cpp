#include "Source/redemption/Redeem/MTRedeemFieldStyle.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

void MTRedeemFieldStyle::focus(ui::Label& placeholder, ui::View& line, double& placeholderBottom, double fieldHeight,
                               ui::View& layoutRoot, double lift) {
  placeholderBottom = fieldHeight + lift;
  UILabelStyle::applySmallButtonStyle(placeholder);
  layoutRoot.setNeedsLayout();
  auto root = layoutRoot.sharedAs<ui::View>();
  auto lineView = line.sharedAs<ui::View>();
  ui::View::animate(kAnimationDuration, [root, lineView] {
    if (lineView) lineView->setBackgroundColor(UIColorMerchant::MTKolvaneGreenColor());
    if (root) root->layoutIfNeeded();
  });
}

void MTRedeemFieldStyle::rest(ui::Label& placeholder, ui::View& line, double& placeholderBottom,
                              ui::View& layoutRoot) {
  placeholderBottom = 0;
  UILabelStyle::applyPlaceholderStyle(placeholder);
  layoutRoot.setNeedsLayout();
  auto root = layoutRoot.sharedAs<ui::View>();
  auto lineView = line.sharedAs<ui::View>();
  ui::View::animate(kAnimationDuration, [root, lineView] {
    if (lineView) lineView->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
    if (root) root->layoutIfNeeded();
  });
}

void MTRedeemFieldStyle::error(ui::Label& placeholder, ui::View& line) {
  auto label = placeholder.sharedAs<ui::Label>();
  auto lineView = line.sharedAs<ui::View>();
  ui::View::animate(kAnimationDuration, [label, lineView] {
    if (label) label->setTextColor(UIColorMerchant::MTOrangeColor());
    if (lineView) lineView->setBackgroundColor(UIColorMerchant::MTOrangeColor());
  });
}

ui::Rect MTRedeemFieldStyle::placeholderFrame(const ui::Rect& field, double placeholderBottom) {
  const double bottom =
      placeholderBottom <= 0 ? field.maxY() - (field.height() - kPlaceholderHeight) / 2 : field.maxY() - placeholderBottom;
  return {field.minX(), bottom - kPlaceholderHeight, field.width(), kPlaceholderHeight};
}
