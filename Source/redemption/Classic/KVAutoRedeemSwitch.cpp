/*
 * Styles a two-segment slider as a pill and keeps it one when it is resized. The create function
 * builds the control and then runs setupSwitch; constructing it directly leaves the titles and
 * colours unset.
 */
#include "Source/redemption/Classic/KVAutoRedeemSwitch.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Layer.h"

std::shared_ptr<KVAutoRedeemSwitch> KVAutoRedeemSwitch::create(const ui::Rect& frame) {
  auto control = std::make_shared<KVAutoRedeemSwitch>(frame);
  control->setupSwitch();
  return control;
}

KVAutoRedeemSwitch::KVAutoRedeemSwitch(const ui::Rect& frame) : ui::SegmentedSliderSwitch(frame) {}

void KVAutoRedeemSwitch::setupSwitch() {
  // The order of the titles must match kVerifyIndex (0) and kRedeemIndex (1), because the index is
  // what the press handler receives.
  setTitles({KVLocalizedString("redemption_verify"), KVLocalizedString("redemption_redeem")});
  setAlpha(0.8);
  layer()->setBorderColor(UIColorMerchant::MTGreenColor());
  layer()->setBorderWidth(1);
  setCornerRadius(frame().height() / 2);
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  setSliderColor(UIColorMerchant::MTGreenColor());
  setLabelFontOutsideSlider(UIFontRedemption1::MTRegularFontWithSize(14).value_or(ui::Font::systemFont(14)));
  setLabelFontInsideSlider(UIFontRedemption1::MTSemiBoldFontWithSize(14).value_or(ui::Font::boldSystemFont(14)));
  setLabelTextColorInsideSlider(ui::Color::white());
  setLabelTextColorOutsideSlider(UIColorMerchant::MTDarkGrayColor());
  setLabelMargin(3);
}

void KVAutoRedeemSwitch::setFrame(const ui::Rect& frame) {
  ui::SegmentedSliderSwitch::setFrame(frame);
  // Half the new height keeps the ends round: a height of 34 gives a radius of 17.
  setCornerRadius(frame.height() / 2);
}
