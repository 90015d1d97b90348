#pragma once

// The screens the menu, the floating action button and links open by name, registered as the
// application registers them (the launch benchmark starts the same first screen).
void registerFeatureScreens();
