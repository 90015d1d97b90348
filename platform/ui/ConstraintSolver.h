#pragma once

#include <optional>

namespace ui {

class View;

// Places the direct subviews of `container` that its constraints govern. With `freeHeight` the
// container's height is not fixed; the answer is then the height its constraints call for.
std::optional<double> solveConstraints(View& container, bool freeHeight, double widthForFitting);

}  // namespace ui
