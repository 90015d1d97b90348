/*
 * Wraps localisation, font choice and label creation so that the dashboard's screens get the same
 * defaults. The functions keep no state of their own.
 */
#include "Source/dashboard/MTDashboardStyle.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"

namespace dashboard_style {

std::string localized(const std::string& key) { return KVLocalizationManager::sharedInstance().localizedStringForKey(key); }

std::string fixedText(const std::string& key) {
  // The second argument is the comment handed over with the key, not a fallback text.
  return KVLocalizationManager::sharedInstance().localizedStringForKey(key, "no need for localization");
}

// The app's own face may be unavailable, so the result is optional; the system font of the same
// size then takes its place. The regular and semi-bold helpers work alike.
ui::Font light(double size) { return UIFontRedemption1::MTLightFontWithSize(size).value_or(ui::Font::systemFont(size)); }
ui::Font regular(double size) {
  return UIFontRedemption1::MTRegularFontWithSize(size).value_or(ui::Font::systemFont(size));
}
ui::Font semiBold(double size) {
  return UIFontRedemption1::MTSemiBoldFontWithSize(size).value_or(ui::Font::systemFont(size));
}

std::shared_ptr<ui::Label> label(const ui::Font& font, ui::Color color, ui::TextAlignment alignment, int lines) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  label->setNumberOfLines(lines);
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

// The value depends on the screen's scale, so it is asked for here and not kept as a constant.
double onePixel() { return UIViewExtensions::onePixelScreenScaleBasedLineWidth(); }

}  // namespace dashboard_style
