#include "Source/feedback/MTFeedbackModules.h"

void MTFeedbackModules::registerModules() {}
