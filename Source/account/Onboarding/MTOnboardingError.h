#pragma once

#include "Source/shell/module/MTError.h"

// The onboarding module's error class; no operation of the tour fails.
class MTOnboardingError : public MTError<MTOnboardingError> {};
