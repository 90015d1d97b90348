#pragma once

#include "platform/foundation/Result.h"

namespace ui {

// SDL2 is loaded when the first window is opened, not when the process starts: a headless run
// (tests, the demo without a display, `--headless`) never loads it, nor the audio, Wayland and
// D-Bus libraries it brings. The SDL functions the window host calls are defined in
// SdlLibrary.cpp and forward to the loaded library; a function the host starts to use is added
// to the list there (until it is, the link fails).
class SdlLibrary {
 public:
  // Loads the library and looks up every function in the list, once; later calls answer the
  // first outcome. Main thread.
  static foundation::Status load();
  static bool isLoaded();
};

}  // namespace ui
