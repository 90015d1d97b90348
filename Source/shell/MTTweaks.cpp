/*
 * Keeps any behaviour that depends on a developer tweak switched off.
 */
#include "Source/shell/MTTweaks.h"

bool MTTweaks::isTweakEnabled(const std::string&) { return false; }
