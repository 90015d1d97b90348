#pragma once

#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

// Small helpers the tablet booking views share: the palette's faces with a fallback, labels
// made in one call.
namespace MTBookingStyle {
ui::Font light(double size);
ui::Font regular(double size);
ui::Font semiBold(double size);
ui::Font bold(double size);
std::shared_ptr<ui::Label> label(const ui::Rect& frame, const ui::Font& font, ui::Color color,
                                 ui::TextAlignment alignment = ui::TextAlignment::Left, int lines = 1);
// One of the application's own texts in capitals, by the rules of its language.
std::string upper(const std::string& text);
// A name the machine's language wrote (a day, a month) in capitals, by that language's rules.
std::string upperName(const std::string& name);
}  // namespace MTBookingStyle
