#include "Source/backend/model/KVDealPayment.h"
