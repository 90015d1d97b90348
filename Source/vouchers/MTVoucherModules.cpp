#include "Source/vouchers/MTVoucherModules.h"

void MTVoucherModules::registerModules() {}
