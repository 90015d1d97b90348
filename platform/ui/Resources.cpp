/*
 * Asks the main bundle on each call and falls back to a path fixed at compile time.
 */
#include "platform/ui/Resources.h"

#include <cstdlib>

#include "platform/foundation/Bundle.h"

#ifndef MC_UI_RESOURCES_DIR
// Relative, so it resolves against the working directory.
#define MC_UI_RESOURCES_DIR "resources"
#endif

namespace ui {

std::filesystem::path resourcesRoot() {
  auto root = foundation::Bundle::main().resourcesRoot();
  if (!root.empty()) return root;
  return MC_UI_RESOURCES_DIR;
}

}  // namespace ui
