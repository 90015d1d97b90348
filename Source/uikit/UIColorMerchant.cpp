/*
 * Defines the palette as hexadecimal strings, parsed anew by UIColorHex on each call. The parser
 * reports no errors: a mistyped digit ends the number early and yields another colour, so each
 * string needs its # and six digits.
 */
#include "Source/uikit/UIColorMerchant.h"

#include "Source/uikit/UIColorHex.h"

ui::Color UIColorMerchant::MTGreenColor() { return UIColorHex::colorWithHexString("#81B740"); }
ui::Color UIColorMerchant::MTDarkGreenColor() { return UIColorHex::colorWithHexString("#338833"); }
// Marks the focused text field's border, the back item and the small button and success labels.
ui::Color UIColorMerchant::MTKolvaneGreenColor() { return UIColorHex::colorWithHexString("#53A318"); }
ui::Color UIColorMerchant::MTDarkGrayColor() { return UIColorHex::colorWithHexString("#333333"); }
ui::Color UIColorMerchant::MTMediumGrayColor() { return UIColorHex::colorWithHexString("#75787B"); }
// NotificationView writes this same value out for its shadows, so a change here does not reach
// them.
ui::Color UIColorMerchant::MTLightGrayColor() { return UIColorHex::colorWithHexString("#BBBBBB"); }
// The banner's background likewise repeats this value as its own string.
ui::Color UIColorMerchant::MTBackgroundGrayColor() { return UIColorHex::colorWithHexString("#F0F0F0"); }
ui::Color UIColorMerchant::MTButtonBorderGrayColor() { return UIColorHex::colorWithHexString("#DCDBDB"); }
ui::Color UIColorMerchant::MTBoxSelectionGrayColor() { return UIColorHex::colorWithHexString("#FCFCFC"); }
ui::Color UIColorMerchant::MTVioletColor() { return UIColorHex::colorWithHexString("#48499A"); }
ui::Color UIColorMerchant::MTLightVioletColor() { return UIColorHex::colorWithHexString("#A2A3CC"); }
ui::Color UIColorMerchant::MTOrangeColor() { return UIColorHex::colorWithHexString("#E35205"); }
ui::Color UIColorMerchant::MTStarOrangeColor() { return UIColorHex::colorWithHexString("#F5A623"); }
ui::Color UIColorMerchant::MTRedColor() { return UIColorHex::colorWithHexString("#F04D39"); }
ui::Color UIColorMerchant::MTYellowColor() { return UIColorHex::colorWithHexString("#F2A900"); }
ui::Color UIColorMerchant::MTPetrolBlueColor() { return UIColorHex::colorWithHexString("#007DB5"); }
ui::Color UIColorMerchant::MTPinkPurpleColor() { return UIColorHex::colorWithHexString("#C44499"); }
