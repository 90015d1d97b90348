#pragma once

#include "Source/shell/module/MTErrorRecovererProtocol.h"

// The onboarding module's recoverer; nothing in the tour fails, so it asks for nothing.
class MTOnboardingErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {};
