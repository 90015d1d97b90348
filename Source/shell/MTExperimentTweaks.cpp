/*
 * Leaves MTGroundControl::experimentEnabled() to be decided by the experiment's variant alone.
 */
#include "Source/shell/MTExperimentTweaks.h"

bool MTExperimentTweaks::isTweakEnabledForExperiment(const std::string&) { return false; }
