#include "Source/backend/model/KVOptionPayment.h"
