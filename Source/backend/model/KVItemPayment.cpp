#include "Source/backend/model/KVItemPayment.h"
