#include "Source/account/Support/MTSupportFormInteractor.h"
