#include "Source/notifications/MTNotificationModules.h"

void MTNotificationModules::registerModules() {}
