#pragma once

#include <optional>

namespace ui {

class View;

// Places the views that `container`'s constraints govern: its subviews that do not translate
// their autoresizing masks, and theirs in turn, with every constraint that names one of them
// (wherever it is installed: on the container, on one of them or on an ancestor). Views outside
// that set keep their frames. With `freeHeight` nothing is placed: the container's height is
// not fixed and the answer is the smallest height its constraints call for at the width given
// (or its own). The solver's state lives on the container between passes, so that changed
// constants, sizes and intrinsic contents are re-solved from the last solution. None when no
// constraint applies.
std::optional<double> solveConstraints(View& container, bool freeHeight, double widthForFitting);

}  // namespace ui
