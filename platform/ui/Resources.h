#pragma once

#include <filesystem>

namespace ui {

// Where the application's resources live ("images/", "fonts/", "<lang>.lproj/").
// The main bundle's resources, else the source tree's folder the build knows.
std::filesystem::path resourcesRoot();

}  // namespace ui
