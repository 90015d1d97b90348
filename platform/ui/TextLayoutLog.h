#pragma once

#include <vector>

#include "platform/ui/TextLayout.h"

namespace ui::detail {

// Where TextLayout::draw records what it drew (none when null); the renderer sets it.
std::vector<TextLayout::DrawnRun>*& drawLog();

}  // namespace ui::detail
