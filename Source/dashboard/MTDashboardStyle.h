#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

// Small helpers shared by the dashboard's screens: texts, faces and labels.
namespace dashboard_style {

std::string localized(const std::string& key);
// A fixed text passed through the table under the comment translators skip.
std::string fixedText(const std::string& key);

ui::Font light(double size);
ui::Font regular(double size);
ui::Font semiBold(double size);

std::shared_ptr<ui::Label> label(const ui::Font& font, ui::Color color,
                                 ui::TextAlignment alignment = ui::TextAlignment::Left, int lines = 1);

// One physical pixel of the main screen, in points.
double onePixel();

}  // namespace dashboard_style
