/*
 * Offers the application's colours as static functions, so no instance is needed. Each call
 * returns a colour by value, and a caller that wants a paler one derives it with withAlpha().
 */
#pragma once

#include "platform/ui/Color.h"

// The application's palette: every screen takes its colours from here.
class UIColorMerchant {
 public:
  static ui::Color MTGreenColor();
  static ui::Color MTDarkGreenColor();
  static ui::Color MTKolvaneGreenColor();
  static ui::Color MTDarkGrayColor();
  static ui::Color MTMediumGrayColor();
  // Shared by the secondary button's outline and the placeholder label style.
  static ui::Color MTLightGrayColor();
  static ui::Color MTBackgroundGrayColor();
  static ui::Color MTButtonBorderGrayColor();
  static ui::Color MTBoxSelectionGrayColor();
  static ui::Color MTVioletColor();
  static ui::Color MTLightVioletColor();
  static ui::Color MTOrangeColor();
  static ui::Color MTStarOrangeColor();
  static ui::Color MTRedColor();
  static ui::Color MTYellowColor();
  static ui::Color MTPetrolBlueColor();
  static ui::Color MTPinkPurpleColor();
};
