/*
 * Supplies the booking views with fonts, labels and capitals. Each font function asks
 * UIFontRedemption1 first and falls back to the system font at the same size, so callers get a
 * font without checking for a missing face. The fallback keeps the size but passes no weight.
 */
#include "Source/bookings/Tablet/MTBookingStyle.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Text.h"

namespace MTBookingStyle {

ui::Font light(double size) { return UIFontRedemption1::MTLightFontWithSize(size).value_or(ui::Font::systemFont(size)); }
ui::Font regular(double size) {
  return UIFontRedemption1::MTRegularFontWithSize(size).value_or(ui::Font::systemFont(size));
}
ui::Font semiBold(double size) {
  return UIFontRedemption1::MTSemiBoldFontWithSize(size).value_or(ui::Font::systemFont(size));
}
ui::Font bold(double size) { return UIFontRedemption1::MTBoldFontWithSize(size).value_or(ui::Font::systemFont(size)); }

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const ui::Font& font, ui::Color color,
                                 ui::TextAlignment alignment, int lines) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  label->setNumberOfLines(lines);
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

std::string upper(const std::string& text) { return KVLocalizedUppercase(text); }

// Not interchangeable with upper(): Turkish rules turn "i" into "İ" and English ones into "I", so
// the result differs when the application and the machine use different languages.
std::string upperName(const std::string& name) { return foundation::Text::uppercased(name, foundation::Locale::current()); }

}  // namespace MTBookingStyle
