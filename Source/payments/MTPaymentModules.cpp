#include "Source/payments/MTPaymentModules.h"

void MTPaymentModules::registerModules() {}
